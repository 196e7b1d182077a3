// The "More" page's speech controls: stored in kmnt.ini, filled with the service's
// voices, disabled with the reason when there is no service; the card's halves reach
// the speaker only while the card is seen.
#include "FakeSpeaker.h"
#include "PDJButton.h"
#include "SettingsFixture.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Runs the settings window and the card with a fake speaker in place of the speech service, and
// checks what reaches the controls, the ini file and the speaker. A test first writes the files it
// needs, since the windows are built over them, and then calls Create, which hands back the fake.
// From there the test plays the service by emitting Available or Unavailable, and reads the fake's
// counters and its list of what was said. Ticks are made by hand on the engine.
class TestSpeech : public SettingsFolderFixture
{
    Q_OBJECT

private slots:
    void storedVoiceGoneFallsBackToAutomatic();
    void halvesSaidOnlyWhileTheCardIsSeen();
    void missingServiceDisablesTheOption();
    void textsInBothLanguages();

private:
    FakeSpeaker *Create()
    {
        auto speaker = std::make_unique<FakeSpeaker>();
        // Taken before the move, which leaves the unique_ptr empty. The pointer only observes:
        // callers must not delete it.
        FakeSpeaker *fake = speaker.get();
        CreateWindows(nullptr, std::move(speaker));
        // With the timer running, a tick of its own could add to what was said and upset the exact
        // counts.
        m_card->Timer1->stop();
        return fake;
    }
    // Finds a control by type and object name together. A miss ends the whole run, so callers use
    // the result without a null check.
    template<typename T> T *Control(const char *name)
    {
        T *control = m_form->findChild<T *>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
};

void TestSpeech::storedVoiceGoneFallsBackToAutomatic()
{
    // Irina is missing from the voices announced later, rate 9 is above what the control accepts,
    // and SpeakTranslation is left out so that its default shows in the saved file.
    WriteBytes(u"kmnt.ini"_s, "[Extra]\nSpeak=1\nSpeakTerm=0\nTermVoice=ru:Irina\nTranslationVoice=en:Alan\nSpeechRate=9\n");
    FakeSpeaker *fake = Create();
    QCOMPARE(fake->starts, 1);
    auto *termVoice = Control<QComboBox>("TermVoiceList");
    auto *translationVoice = Control<QComboBox>("TranslationVoiceList");
    // Before the service answered: the stored voice stands alone beside Automatic.
    QCOMPARE(termVoice->count(), 2);
    QCOMPARE(termVoice->currentData().toString(), u"ru:Irina"_s);
    QVERIFY(!Control<QCheckBox>("SpeakTermBox")->isChecked());
    QCOMPARE(Control<QSpinBox>("SpeechRateEdit")->value(), 5);

    // Automatic plus these two voices makes three items. Yuri has the language of the stored
    // ru:Irina but is not chosen in her place.
    emit fake->Available({{u"ru"_s, u"Yuri"_s}, {u"en"_s, u"Alan"_s}});
    QCOMPARE(termVoice->count(), 3);
    QCOMPARE(termVoice->currentIndex(), 0);   // Irina is gone
    QCOMPARE(translationVoice->currentData().toString(), u"en:Alan"_s);
    m_form->saveIni();
    const QStringList lines = IniLines();
    // The lost voice is saved as empty, the rate as the 5 it was cut to, and the absent
    // SpeakTranslation as 1.
    for (const QString &line : {u"Speak=1"_s, u"SpeakTerm=0"_s, u"SpeakTranslation=1"_s, u"TermVoice="_s,
                                u"TranslationVoice=en:Alan"_s, u"SpeechRate=5"_s})
        QVERIFY2(lines.contains(line), qPrintable(line));
    QCOMPARE(m_errors, QStringList());
}

void TestSpeech::halvesSaidOnlyWhileTheCardIsSeen()
{
    WriteBytes(u"kwords.rtf"_s, "{\\rtf1 Cat#dog\\par bird#fish\\par}");
    WriteBytes(u"kmnt.ini"_s, "[Extra]\nSpeak=1\n");
    FakeSpeaker *fake = Create();
    emit fake->Available({{u"en"_s, u"Alan"_s}});
    m_trainer->Show();
    CardEngine &engine = m_trainer->Engine();
    engine.CardTick();
    // The first half may wait a moment for the guess of the list's languages.
    QTRY_COMPARE(fake->said, QStringList({u"|Cat @0"_s}));
    engine.CardTick();
    QCOMPARE(fake->said, QStringList({u"|Cat @0"_s, u"|dog @0"_s}));

    engine.PausePlay();
    engine.Next();   // steps while paused: shown, not said
    QCOMPARE(fake->said.size(), 2);
    // Play says the half now on the card, the one Next showed in silence, so the count goes from 2
    // to 3.
    engine.PausePlay();
    QCOMPARE(fake->said.size(), 3);

    m_trainer->Snooze(15);
    // Read after Snooze, so that the extra stop seen below comes from the tick itself.
    const int stops = fake->stops;
    engine.CardTick();   // no tick comes while snoozed; were one to come, it would be quiet
    QCOMPARE(fake->said.size(), 3);
    QVERIFY(fake->stops > stops);
    m_trainer->EndSnooze();

    // Test: both halves of the entry on the card.
    Control<PDJButton>("SpeechTestButton")->click();
    QVERIFY(fake->said.last().contains(u" + "_s));

    // Off: the card's halves are no longer said.
    Control<QCheckBox>("SpeakBox")->setChecked(false);
    // Counted afresh, because the Test button has added to the list.
    const int said = int(fake->said.size());
    engine.CardTick();
    QCOMPARE(fake->said.size(), said);
    QCOMPARE(m_errors, QStringList());
}

void TestSpeech::missingServiceDisablesTheOption()
{
    FakeSpeaker *fake = Create();
    auto *speak = Control<QCheckBox>("SpeakBox");
    QCOMPARE(fake->starts, 0);   // off: the service is not reached
    QVERIFY(!Control<QComboBox>("TermVoiceList")->isEnabled());
    // Ticking the box starts the service at once, and the voice lists open before it has answered.
    speak->setChecked(true);
    QCOMPARE(fake->starts, 1);
    QVERIFY(Control<QComboBox>("TermVoiceList")->isEnabled());
    emit fake->Unavailable(u"Connection to speech-dispatcher failed"_s);
    QVERIFY(!speak->isEnabled());
    QCOMPARE(speak->toolTip(), u"Служба речи недоступна: Connection to speech-dispatcher failed"_s);
    QVERIFY(!Control<PDJButton>("SpeechTestButton")->isEnabled());
    // The reason is kept, so a change of language rewrites the words before it and leaves the
    // service's own text as it came.
    m_form->LangEn();
    QCOMPARE(speak->toolTip(), u"No speech service: Connection to speech-dispatcher failed"_s);
    QCOMPARE(m_errors, QStringList());
}

void TestSpeech::textsInBothLanguages()
{
    Create();
    auto *speak = Control<QCheckBox>("SpeakBox");
    auto *termVoice = Control<QComboBox>("TermVoiceList");
    QCOMPARE(speak->text(), u"Произносить"_s);
    QCOMPARE(Control<QCheckBox>("SpeakTermBox")->text(), u"слово"_s);
    QCOMPARE(Control<QCheckBox>("SpeakTranslationBox")->text(), u"перевод"_s);
    QCOMPARE(Control<PDJButton>("SpeechTestButton")->text(), u"Проверить"_s);
    // Automatic is there although no service has announced voices, and the change of language
    // below renames it in place.
    QCOMPARE(termVoice->itemText(0), u"Автоматически"_s);
    QCOMPARE(termVoice->accessibleName(), u"Голос слова"_s);
    m_form->LangEn();
    QCOMPARE(speak->text(), u"Speak"_s);
    QCOMPARE(Control<QCheckBox>("SpeakTermBox")->text(), u"term"_s);
    QCOMPARE(Control<QCheckBox>("SpeakTranslationBox")->text(), u"translation"_s);
    QCOMPARE(Control<PDJButton>("SpeechTestButton")->text(), u"Test"_s);
    QCOMPARE(termVoice->itemText(0), u"Automatic"_s);
    QCOMPARE(termVoice->accessibleName(), u"Term voice"_s);
    QCOMPARE(Control<QComboBox>("TranslationVoiceList")->accessibleName(), u"Translation voice"_s);
    QCOMPARE(Control<QSpinBox>("SpeechRateEdit")->accessibleName(), u"Speech rate"_s);
}

QTEST_MAIN(TestSpeech)
#include "tst_speech.moc"
