#include "MemoryPicker.h"

#include <algorithm>

namespace {

// Due entries were ranked at one moment; their order drifts as time passes (a short
// stability falls faster), so they are ranked again when the ranking is this old.
constexpr qint64 RankingLifetime = 3600;

template <typename T>
bool LaterMoment(const T &a, const T &b)
{
    return a.moment > b.moment;
}

} // namespace

MemoryPicker::MemoryPicker(const MemoryModel &model, LocalCalendar &calendar) : m_model(model), m_calendar(calendar)
{
}

void MemoryPicker::SetMemories(QHash<QString, EntryMemory> memories, qint64 now)
{
    m_memories = std::move(memories);
    Rebuild(now);
}

void MemoryPicker::SetLines(const QStringList &lines, qint64 now)
{
    m_lines = lines;
    Rebuild(now);
}

void MemoryPicker::Rebuild(qint64 now)
{
    // What this run has shown stays with the entry's text.
    QHash<QString, Slot> shown;
    for (Slot &slot : m_slots) {
        if (slot.lastShown >= 0)
            shown.insert(slot.text, std::move(slot));
    }
    m_slots.clear();
    m_slotOf.clear();
    m_pending.clear();
    m_due.clear();
    m_round.clear();
    m_newCursor = 0;
    m_today = NoDay;
    for (int line = 0; line < m_lines.size(); ++line) {
        const QString &text = m_lines.at(line);
        if (m_slotOf.contains(text))
            continue;
        Slot slot;
        const auto old = shown.constFind(text);
        if (old != shown.cend()) {
            slot.lastShown = old->lastShown;
            slot.firstShownDay = old->firstShownDay;
            slot.shownRound = old->shownRound;
        }
        slot.text = text;
        slot.line = line;
        const auto memory = m_memories.constFind(text);
        if (memory != m_memories.cend())
            slot.memory = *memory;
        m_slotOf.insert(text, int(m_slots.size()));
        m_slots.push_back(std::move(slot));
        if (m_slots.back().memory.reviews > 0)
            Schedule(int(m_slots.size()) - 1);
    }
    m_dueRankedAt = now;
}

void MemoryPicker::Schedule(int index)
{
    Slot &slot = m_slots[size_t(index)];
    slot.dueMoment = slot.memory.DueMoment(m_model);
    m_pending.push_back({slot.dueMoment, index, slot.version});
    std::push_heap(m_pending.begin(), m_pending.end(), LaterMoment<Timed>);
}

qint32 MemoryPicker::IntroducedDay(const Slot &slot) const
{
    return std::min(slot.firstShownDay, slot.memory.reviews > 0 ? slot.memory.firstDay : NoDay);
}

void MemoryPicker::UpdateDay(qint64 now)
{
    const qint32 today = m_calendar.DayOf(now);
    if (today == m_today)
        return;
    // Once a day: count what was new today before this run or before midnight.
    m_today = today;
    m_newToday = 0;
    for (const Slot &slot : m_slots)
        m_newToday += IntroducedDay(slot) == today ? 1 : 0;
}

int MemoryPicker::NewOn(qint64 now)
{
    UpdateDay(now);
    return m_newToday;
}

MemoryPicker::Ranked MemoryPicker::RankOf(int index, qint64 now) const
{
    const Slot &slot = m_slots[size_t(index)];
    const bool reviewed = slot.memory.reviews > 0;
    const qint64 seen = std::max(slot.lastShown, reviewed ? slot.memory.lastReview : qint64(-1));
    return {slot.memory.RetrievabilityAt(m_model, now), seen, index, slot.version};
}

namespace {

template <typename T>
bool LessUrgent(const T &a, const T &b)
{
    if (a.retrievability != b.retrievability)
        return a.retrievability > b.retrievability;
    if (a.seen != b.seen)
        return a.seen > b.seen;
    return a.slot > b.slot;
}

} // namespace

void MemoryPicker::MoveDue(qint64 now)
{
    while (!m_pending.empty() && m_pending.front().moment <= now) {
        std::pop_heap(m_pending.begin(), m_pending.end(), LaterMoment<Timed>);
        const Timed item = m_pending.back();
        m_pending.pop_back();
        if (item.version != m_slots[size_t(item.slot)].version)
            continue;
        m_due.push_back(RankOf(item.slot, now));
        std::push_heap(m_due.begin(), m_due.end(), LessUrgent<Ranked>);
    }
}

void MemoryPicker::RankDue(qint64 now)
{
    for (Ranked &item : m_due) {
        if (item.version == m_slots[size_t(item.slot)].version)
            item = RankOf(item.slot, now);
    }
    std::make_heap(m_due.begin(), m_due.end(), LessUrgent<Ranked>);
    m_dueRankedAt = now;
}

int MemoryPicker::PopDue()
{
    while (!m_due.empty()) {
        std::pop_heap(m_due.begin(), m_due.end(), LessUrgent<Ranked>);
        const Ranked item = m_due.back();
        m_due.pop_back();
        const Slot &slot = m_slots[size_t(item.slot)];
        if (item.version == slot.version && slot.lastShown < slot.dueMoment)
            return item.slot;
    }
    return -1;
}

int MemoryPicker::NextNew()
{
    // An entry stops being new for good (until the lines change), so the cursor only
    // moves forward.
    while (m_newCursor < m_slots.size() && !IsNew(m_slots[m_newCursor]))
        ++m_newCursor;
    return m_newCursor < m_slots.size() ? int(m_newCursor) : -1;
}

void MemoryPicker::StartRound(qint64 now)
{
    ++m_roundNumber;
    m_round.clear();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!IsNew(m_slots[i]))
            m_round.push_back(RankOf(int(i), now));
    }
    std::make_heap(m_round.begin(), m_round.end(), LessUrgent<Ranked>);
}

int MemoryPicker::NextInRound(qint64 now)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        while (!m_round.empty()) {
            std::pop_heap(m_round.begin(), m_round.end(), LessUrgent<Ranked>);
            const int index = m_round.back().slot;
            m_round.pop_back();
            // Shown since the round began (as due or new): its turn is the next round.
            if (m_slots[size_t(index)].shownRound != m_roundNumber)
                return index;
        }
        if (attempt == 0)
            StartRound(now);
    }
    return -1;
}

void MemoryPicker::Show(int index, qint64 now)
{
    Slot &slot = m_slots[size_t(index)];
    if (IntroducedDay(slot) == NoDay) {
        slot.firstShownDay = m_today;
        ++m_newToday;
    }
    slot.lastShown = now;
    slot.shownRound = m_roundNumber;
}

int MemoryPicker::Next(qint64 now)
{
    if (m_slots.empty())
        return -1;
    UpdateDay(now);
    if (now - m_dueRankedAt > RankingLifetime || now < m_dueRankedAt)
        RankDue(now);
    MoveDue(now);
    int pick = PopDue();
    if (pick < 0 && m_newToday < m_newPerDay)
        pick = NextNew();
    if (pick < 0)
        pick = NextInRound(now);
    // Nothing seen yet and no new entry allowed today: the card still shows something.
    if (pick < 0)
        pick = NextNew();
    Show(pick, now);
    return m_slots[size_t(pick)].line;
}

void MemoryPicker::Record(const QString &entry, int grade, qint64 now)
{
    UpdateDay(now);
    EntryMemory &memory = m_memories[entry];
    memory.Add(m_model, m_calendar, now, grade);
    const auto found = m_slotOf.constFind(entry);
    if (found == m_slotOf.cend())
        return;
    Slot &slot = m_slots[size_t(*found)];
    const bool introduced = IntroducedDay(slot) != NoDay;
    slot.memory = memory;
    ++slot.version;
    if (!introduced && IntroducedDay(slot) == m_today)
        ++m_newToday;
    Schedule(*found);
}
