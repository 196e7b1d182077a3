#include "CardSpeech.h"

#include "FakeSpeaker.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class CardSpeechTest : public ::testing::Test
{
protected:
    CardSpeechTest()
    {
        auto speaker = std::make_unique<FakeSpeaker>();
        fake = speaker.get();
        speech = std::make_unique<CardSpeech>(std::move(speaker));
    }

    void TurnOn(SpeechOptions options = {})
    {
        options.speak = true;
        speech->SetOptions(options);
        emit fake->Available({{u"ru"_s, u"Yuri"_s}});
    }

    FakeSpeaker *fake = nullptr;
    std::unique_ptr<CardSpeech> speech;
};

TEST_F(CardSpeechTest, ServiceReachedOnlyOnceSpeechIsOn)
{
    speech->SetOptions(SpeechOptions{});
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, false);
    speech->Test();
    EXPECT_EQ(fake->starts, 0);
    EXPECT_EQ(fake->stops, 0);
    EXPECT_TRUE(fake->said.isEmpty());

    TurnOn();
    speech->SetOptions(SpeechOptions{true});
    EXPECT_EQ(fake->starts, 1) << "started once";
    EXPECT_EQ(speech->Voices().size(), 1);
}

TEST_F(CardSpeechTest, SaysTheNewHalfWithItsVoiceAndRate)
{
    SpeechOptions options;
    options.termVoice = u"en:Alan"_s;
    options.rate = -3;
    TurnOn(options);
    speech->HalfShown(u" cat "_s, u"кошка"_s, CardHalf::Term, false);
    speech->HalfShown(u" cat "_s, u"кошка"_s, CardHalf::Translation, false);
    EXPECT_EQ(fake->said, QStringList({u"en:Alan|cat @-3"_s, u"|кошка @-3"_s}));
}

TEST_F(CardSpeechTest, QuietHalvesStopWhatIsSaid)
{
    const QString longHalf(CardSpeech::MaxSpokenLength + 1, u'a');
    const QString longest(CardSpeech::MaxSpokenLength, u'b');
    SpeechOptions options;
    options.speakTranslation = false;
    TurnOn(options);
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, true);           // paused, hidden...
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Translation, false);   // translation off
    speech->HalfShown(longHalf, u"x"_s, CardHalf::Term, false);              // too long
    speech->HalfShown(u"  "_s, u"x"_s, CardHalf::Term, false);               // nothing to say
    EXPECT_TRUE(fake->said.isEmpty());
    EXPECT_EQ(fake->stops, 4) << "each new half ends the one before";
    speech->HalfShown(longest, u"x"_s, CardHalf::Term, false);
    EXPECT_EQ(fake->said, QStringList({u"|"_s + longest + u" @0"_s}));
}

TEST_F(CardSpeechTest, TestSaysBothHalvesOfTheEntryOnTheCard)
{
    TurnOn();
    speech->SetTestEntry(u"dog"_s, u"собака"_s);   // before any entry: the one to come
    speech->Test();
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, true);
    speech->SetTestEntry(u"dog"_s, u"собака"_s);   // an entry shown wins
    speech->Test();
    EXPECT_EQ(fake->said, QStringList({u"|dog + |собака @0"_s, u"|cat + |кошка @0"_s}));
}

TEST_F(CardSpeechTest, MissingServiceIsNeverCalledAgain)
{
    QString reason;
    QObject::connect(speech.get(), &CardSpeech::ServiceMissing, [&](const QString &r) { reason = r; });
    speech->SetOptions(SpeechOptions{true});
    emit fake->Unavailable(u"no socket"_s);
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, false);
    speech->Silence();
    speech->Test();
    speech->SetOptions(SpeechOptions{});
    EXPECT_EQ(reason, u"no socket"_s);
    EXPECT_EQ(fake->stops, 0);
    EXPECT_TRUE(fake->said.isEmpty());
}

TEST_F(CardSpeechTest, ClickSaysTheShownHalvesAgainWithSpeechOffToo)
{
    SpeechOptions options;   // speech off, the translation not said by itself
    options.speakTranslation = false;
    options.rate = 2;
    speech->SetOptions(options);
    speech->SayAgain();   // nothing shown yet
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, false);
    EXPECT_EQ(fake->starts, 0) << "speech off reaches no service by itself";
    speech->SayAgain();
    EXPECT_EQ(fake->starts, 1) << "a click does";
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Translation, false);
    speech->SayAgain();
    speech->HalfShown(u"dog"_s, u"собака"_s, CardHalf::Translation, true);   // paused: still shown
    speech->SayAgain();
    speech->HalfShown(QString(CardSpeech::MaxSpokenLength + 1, u'a'), u"x"_s, CardHalf::Term, false);
    speech->SayAgain();
    EXPECT_EQ(fake->said, QStringList({u"|cat @2"_s, u"|cat + |кошка @2"_s, u"|собака @2"_s}));
    EXPECT_EQ(fake->starts, 1);

    emit fake->Lost(u"gone"_s);
    speech->HalfShown(u"owl"_s, u"сова"_s, CardHalf::Term, false);
    speech->SayAgain();
    EXPECT_EQ(fake->starts, 2) << "a lost service is reconnected for the click";
    EXPECT_EQ(fake->said.last(), u"|owl @2"_s);
}

TEST_F(CardSpeechTest, HalvesPassedOverForTheirLengthAreMarked)
{
    QStringList marks;
    QObject::connect(speech.get(), &CardSpeech::UnsaidChanged, [&](bool term, bool translation) {
        marks << QString::number(term) + QString::number(translation);
    });
    const QString longHalf(CardSpeech::MaxSpokenLength + 1, u'a');
    TurnOn();
    marks.clear();
    speech->HalfShown(longHalf, u"кошка"_s, CardHalf::Term, false);
    speech->HalfShown(longHalf, u"кошка"_s, CardHalf::Translation, false);   // both shown now
    speech->HalfShown(u"dog"_s, longHalf, CardHalf::Term, false);
    speech->HalfShown(u"dog"_s, longHalf, CardHalf::Translation, false);
    SpeechOptions noTranslation;
    noTranslation.speak = true;
    noTranslation.speakTranslation = false;
    speech->SetOptions(noTranslation);                                       // not to be said anyway
    speech->SetOptions(SpeechOptions{});                                     // speech off
    EXPECT_EQ(marks, QStringList({u"10"_s, u"10"_s, u"00"_s, u"01"_s, u"00"_s, u"00"_s}));
}

TEST_F(CardSpeechTest, LostServiceIsLeftAloneUntilTheNextHalfStartsItAgain)
{
    TurnOn();
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, false);
    emit fake->Lost(u"speech-dispatcher went away"_s);
    // Nothing is asked of a service that is gone: no stop for a pause or a quiet half.
    speech->Silence();
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Translation, true);
    speech->SetOptions(SpeechOptions{});
    TurnOn();
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->stops, 0);

    speech->HalfShown(u"dog"_s, u"собака"_s, CardHalf::Term, false);
    EXPECT_EQ(fake->starts, 2) << "the next half reconnects";
    EXPECT_EQ(fake->said, QStringList({u"|cat @0"_s, u"|dog @0"_s})) << "and is said";
    speech->HalfShown(u"dog"_s, u"собака"_s, CardHalf::Translation, false);
    EXPECT_EQ(fake->starts, 2) << "once";
}

TEST_F(CardSpeechTest, ServiceStillAwayIsTriedAgainAtEachHalfWithoutDisablingSpeech)
{
    int missing = 0;
    QObject::connect(speech.get(), &CardSpeech::ServiceMissing, [&] { ++missing; });
    TurnOn();
    emit fake->Lost(u"gone"_s);
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Term, false);
    emit fake->Unavailable(u"no socket"_s);   // the reconnect failed
    speech->Test();                            // the Test button tries too
    emit fake->Unavailable(u"no socket"_s);
    speech->HalfShown(u"cat"_s, u"кошка"_s, CardHalf::Translation, false);
    emit fake->Available({{u"ru"_s, u"Irina"_s}});
    speech->HalfShown(u"dog"_s, u"собака"_s, CardHalf::Term, false);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(fake->starts, 4);
    EXPECT_EQ(fake->said.size(), 4);
    EXPECT_EQ(speech->Voices(), QList<VoiceInfo>({{u"ru"_s, u"Irina"_s}})) << "the new service's voices";
}

} // namespace
