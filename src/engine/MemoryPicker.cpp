#include "MemoryPicker.h"

#include <algorithm>

namespace {

// Due entries were ranked at one moment; their order drifts as time passes (a short
// stability falls faster), so they are ranked again when the ranking is this old.
constexpr qint64 RankingLifetime = 3600;
// ... once at least one in this many of them has been taken since.
constexpr size_t RankingShare = 64;

template <typename T>
bool LaterMoment(const T &a, const T &b)
{
    return a.moment > b.moment;
}

template <typename T>
bool LessUrgent(const T &a, const T &b)
{
    if (a.retrievability != b.retrievability)
        return a.retrievability > b.retrievability;
    if (a.seen != b.seen)
        return a.seen > b.seen;
    return a.slot > b.slot;
}

// Takes the heap's first item that is still current (its slot not reviewed since it was
// queued) while `ready` holds for the top; the entry on the card (`exclude`) is set aside
// and put back, so it keeps its place. The item's slot, or -1.
template <typename Item, typename Less, typename Ready, typename Slots>
int PopLive(std::vector<Item> &heap, Less less, Ready ready, const Slots &entries, int exclude)
{
    std::vector<Item> aside;
    int pick = -1;
    while (!heap.empty() && ready(heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), less);
        const Item item = heap.back();
        heap.pop_back();
        if (item.version != entries[size_t(item.slot)].version)
            continue;
        if (item.slot == exclude) {
            aside.push_back(item);
            continue;
        }
        pick = item.slot;
        break;
    }
    for (const Item &item : aside) {
        heap.push_back(item);
        std::push_heap(heap.begin(), heap.end(), less);
    }
    return pick;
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
    m_walkLine = WalkLine();
    m_lines = lines;
    Rebuild(now);
}

int MemoryPicker::WalkLine() const
{
    if (m_slots.empty())
        return m_walkLine;
    return m_walk < int(m_slots.size()) ? m_slots[size_t(m_walk)].line : int(m_lines.size());
}

void MemoryPicker::SetWalkLine(int line)
{
    m_walkLine = std::max(line, 0);
    m_walk = SlotAtLine(m_walkLine);
}

int MemoryPicker::SlotAtLine(int line) const
{
    // Slots are in line order: the first at or after the line.
    const auto found = std::lower_bound(m_slots.begin(), m_slots.end(), line,
                                        [](const Slot &slot, int value) { return slot.line < value; });
    return int(found - m_slots.begin());
}

void MemoryPicker::Rebuild(qint64 now)
{
    // What this run has shown stays with the entry's text.
    QHash<QString, Slot> shown;
    for (Slot &slot : m_slots) {
        if (slot.lastShown >= 0)
            shown.insert(slot.text, std::move(slot));
    }
    const QString onCard = m_lastSlot >= 0 && m_lastSlot < int(m_slots.size()) ? m_slots[size_t(m_lastSlot)].text
                                                                                : QString();
    const bool hadCard = m_lastSlot >= 0;
    m_slots.clear();
    m_slotOf.clear();
    m_steps.clear();
    m_pending.clear();
    m_due.clear();
    m_round.clear();
    m_newSlots.clear();
    m_today = NoDay;
    m_lastSlot = -1;
    for (int line = 0; line < m_lines.size(); ++line) {
        const QString &text = m_lines.at(line);
        if (m_slotOf.contains(text))
            continue;
        Slot slot;
        const auto old = shown.constFind(text);
        if (old != shown.cend()) {
            slot.lastShown = old->lastShown;
            slot.shownRound = old->shownRound;
        }
        slot.text = text;
        slot.line = line;
        const auto memory = m_memories.constFind(text);
        if (memory != m_memories.cend())
            slot.memory = *memory;
        const int index = int(m_slots.size());
        m_slotOf.insert(text, index);
        m_slots.push_back(std::move(slot));
        if (m_slots.back().memory.reviews > 0)
            Schedule(index);
        else
            m_newSlots.insert(m_newSlots.end(), index);
    }
    if (hadCard)
        m_lastSlot = m_slotOf.value(onCard, -1);
    m_walk = SlotAtLine(m_walkLine);
    m_dueRankedAt = now;
}

void MemoryPicker::Schedule(int index)
{
    const Slot &slot = m_slots[size_t(index)];
    if (slot.memory.InSteps()) {
        m_steps.push_back({slot.memory.stepDue, index, slot.version});
        std::push_heap(m_steps.begin(), m_steps.end(), LaterMoment<Timed>);
    } else {
        m_pending.push_back({slot.memory.DueDay(m_model), index, slot.version});
        std::push_heap(m_pending.begin(), m_pending.end(), LaterMoment<Timed>);
    }
}

void MemoryPicker::UpdateDay(qint64 now)
{
    const qint32 today = m_calendar.DayOf(now);
    if (today == m_today)
        return;
    // Once a day: count what was reviewed today before this run or before the day began.
    m_today = today;
    m_newToday = 0;
    m_reviewsToday = 0;
    for (const Slot &slot : m_slots) {
        const EntryMemory &memory = slot.memory;
        m_newToday += memory.reviews > 0 && memory.firstDay == today ? 1 : 0;
        m_reviewsToday += memory.reviews > 0 && memory.reviewDay == today ? 1 : 0;
    }
    if (m_shownDay != today) {
        m_shownDay = today;
        m_dueShownToday = 0;
        m_dueSinceNew = 0;
    }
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

void MemoryPicker::MoveDue()
{
    const qint64 now = m_dueRankedAt;
    while (!m_pending.empty() && m_pending.front().moment <= m_today) {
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
    m_duePopsSinceRank = 0;
}

int MemoryPicker::PopStep(qint64 until, int exclude)
{
    return PopLive(
        m_steps, LaterMoment<Timed>, [until](const Timed &item) { return item.moment <= until; }, m_slots, exclude);
}

int MemoryPicker::PopDue(int exclude)
{
    return PopLive(m_due, LessUrgent<Ranked>, [](const Ranked &) { return true; }, m_slots, exclude);
}

int MemoryPicker::NextNew(int exclude) const
{
    if (m_newSlots.empty())
        return -1;
    auto it = m_newSlots.lower_bound(m_walk);
    if (it == m_newSlots.end())
        it = m_newSlots.begin();
    if (*it != exclude)
        return *it;
    if (++it == m_newSlots.end())
        it = m_newSlots.begin();
    return *it != exclude ? *it : -1;
}

int MemoryPicker::DueOrNew(int exclude)
{
    const int dueTaken = std::max(m_reviewsToday, m_dueShownToday);
    const bool capped = m_reviewsPerDay > 0;
    const int dueLeft = capped ? std::min(int(m_due.size()), std::max(m_reviewsPerDay - dueTaken, 0))
                               : int(m_due.size());
    const int newLeft = std::max(m_newPerDay - m_newToday, 0);
    // Due ones first while they are no more than the new ones left; a larger backlog
    // gets the new ones spread evenly over the due ones the day still allows.
    if (newLeft > 0 && (dueLeft == 0 || (dueLeft > newLeft && qint64(m_dueSinceNew) * newLeft >= dueLeft))) {
        const int pick = NextNew(exclude);
        if (pick >= 0) {
            m_dueSinceNew = 0;
            return pick;
        }
    }
    if (dueLeft > 0) {
        // Ranked again only when one is taken, and a large backlog only after a share of
        // it has been taken: a pass over it then costs each pick a few steps.
        const bool stale = m_now - m_dueRankedAt > RankingLifetime || m_now < m_dueRankedAt;
        if (stale && size_t(m_duePopsSinceRank) * RankingShare >= m_due.size())
            RankDue(m_now);
        const int pick = PopDue(exclude);
        if (pick >= 0) {
            ++m_duePopsSinceRank;
            ++m_dueSinceNew;
            ++m_dueShownToday;
            return pick;
        }
    }
    return newLeft > 0 ? NextNew(exclude) : -1;
}

void MemoryPicker::StartRound(qint64 now)
{
    ++m_roundNumber;
    m_round.clear();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].memory.reviews > 0)
            m_round.push_back(RankOf(int(i), now));
    }
    std::make_heap(m_round.begin(), m_round.end(), LessUrgent<Ranked>);
}

int MemoryPicker::NextInRound(qint64 now, int exclude)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<Ranked> aside;
        int pick = -1;
        while (!m_round.empty()) {
            std::pop_heap(m_round.begin(), m_round.end(), LessUrgent<Ranked>);
            const Ranked item = m_round.back();
            m_round.pop_back();
            // Shown since the round began (as due or new): its turn is the next round.
            if (m_slots[size_t(item.slot)].shownRound == m_roundNumber)
                continue;
            if (item.slot == exclude) {
                aside.push_back(item);
                continue;
            }
            pick = item.slot;
            break;
        }
        for (const Ranked &item : aside) {
            m_round.push_back(item);
            std::push_heap(m_round.begin(), m_round.end(), LessUrgent<Ranked>);
        }
        if (pick >= 0)
            return pick;
        if (attempt == 0)
            StartRound(now);
    }
    return -1;
}

void MemoryPicker::Show(int index, qint64 now)
{
    Slot &slot = m_slots[size_t(index)];
    slot.lastShown = now;
    slot.shownRound = m_roundNumber;
    if (slot.memory.reviews == 0) {
        m_walk = index + 1;
        m_walkLine = WalkLine();
    }
    m_lastSlot = index;
}

int MemoryPicker::Next(qint64 now)
{
    if (m_slots.empty())
        return -1;
    m_now = now;
    UpdateDay(now);
    MoveDue();
    // Never the entry on the card again while there is another.
    const int exclude = m_slots.size() > 1 ? m_lastSlot : -1;
    int pick = PopStep(now, exclude);
    if (pick < 0)
        pick = DueOrNew(exclude);
    if (pick < 0)
        pick = PopStep(now + LearnAhead, exclude);
    if (pick < 0)
        pick = NextInRound(now, exclude);
    if (pick < 0)
        pick = NextNew(exclude);
    if (pick < 0)
        pick = m_lastSlot >= 0 ? m_lastSlot : 0;
    Show(pick, now);
    return m_slots[size_t(pick)].line;
}

void MemoryPicker::Record(const QString &entry, int grade, qint64 now)
{
    UpdateDay(now);
    EntryMemory &memory = m_memories[entry];
    const qint32 reviewDayBefore = memory.reviewDay;
    memory.Add(m_model, m_calendar, now, grade, m_plan);
    const auto found = m_slotOf.constFind(entry);
    if (found == m_slotOf.cend())
        return;
    Slot &slot = m_slots[size_t(*found)];
    if (slot.memory.reviews == 0) {
        m_newSlots.erase(*found);
        if (memory.firstDay == m_today)
            ++m_newToday;
    }
    if (memory.reviewDay == m_today && reviewDayBefore != m_today)
        ++m_reviewsToday;
    slot.memory = memory;
    ++slot.version;
    Schedule(*found);
}
