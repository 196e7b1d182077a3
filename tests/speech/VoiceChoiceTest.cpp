#include "VoiceChoice.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<VoiceInfo> ServiceVoices = {
    {QStringLiteral("en-GB"), QStringLiteral("Alan")},
    {QStringLiteral("en-US"), QStringLiteral("Amy")},
    {QStringLiteral("fr"), QStringLiteral("Anne")},
    {QStringLiteral("ru"), QStringLiteral("Yuri")},
    {QStringLiteral("ru"), QStringLiteral("Irina")},
    {QStringLiteral("ja"), QStringLiteral("Kei")},
    {QStringLiteral("cmn"), QStringLiteral("Lin")},
    {QStringLiteral("el"), QStringLiteral("Eleni")},
};

struct Case
{
    const char *what;
    QString text;
    QString storedKey;
    QList<VoiceInfo> voices;
    VoicePick expected;
};

TEST(VoiceChoice, ByScriptOrStoredVoice)
{
    const QList<VoiceInfo> none;
    const Case cases[] = {
        {"Latin is English", u"cat"_s, {}, ServiceVoices, {u"en-GB"_s, u"Alan"_s}},
        {"Cyrillic", u"кошка"_s, {}, ServiceVoices, {u"ru"_s, u"Yuri"_s}},
        {"Latin before Cyrillic does not decide", u"CD-диск"_s, {}, ServiceVoices, {u"ru"_s, u"Yuri"_s}},
        {"Greek", u"γάτα"_s, {}, ServiceVoices, {u"el"_s, u"Eleni"_s}},
        {"Han without kana is Chinese", u"猫"_s, {}, ServiceVoices, {u"cmn"_s, u"Lin"_s}},
        {"Han with kana is Japanese", u"猫です"_s, {}, ServiceVoices, {u"ja"_s, u"Kei"_s}},
        {"kana alone", u"ねこ"_s, {}, ServiceVoices, {u"ja"_s, u"Kei"_s}},
        {"no voice of the language: the language alone", u"고양이"_s, {}, ServiceVoices, {u"ko"_s, {}}},
        {"Hebrew", u"חתול"_s, {}, none, {u"he"_s, {}}},
        {"Arabic", u"قطة"_s, {}, none, {u"ar"_s, {}}},
        {"Thai", u"แมว"_s, {}, none, {u"th"_s, {}}},
        {"Devanagari is Hindi", u"बिल्ली"_s, {}, none, {u"hi"_s, {}}},
        {"digits only count as English", u"42"_s, {}, none, {u"en"_s, {}}},
        {"a chosen voice, whatever the script", u"chat"_s, u"fr:Anne"_s, ServiceVoices, {u"fr"_s, u"Anne"_s}},
        {"a chosen second voice of a language", u"кошка"_s, u"ru:Irina"_s, ServiceVoices, {u"ru"_s, u"Irina"_s}},
        {"a voice that is gone is Automatic", u"кошка"_s, u"ru:Gone"_s, ServiceVoices, {u"ru"_s, u"Yuri"_s}},
        {"a name of another language is not the voice", u"chat"_s, u"ru:Anne"_s, ServiceVoices,
         {u"en-GB"_s, u"Alan"_s}},
        {"a key without a language", u"cat"_s, u"Alan"_s, ServiceVoices, {u"en-GB"_s, u"Alan"_s}},
        {"before the service named its voices", u"кошка"_s, u"ru:Irina"_s, none, {u"ru"_s, {}}},
    };
    for (const Case &c : cases) {
        const VoicePick pick = ChooseVoice(c.text, c.storedKey, c.voices);
        EXPECT_EQ(pick.language, c.expected.language) << c.what;
        EXPECT_EQ(pick.name, c.expected.name) << c.what;
    }
}

TEST(VoiceChoice, BaseVoiceOfTheColumnsLanguageOrOfAStoredLanguage)
{
    // As the offline synthesiser lists them: variants first, in no order.
    const VoiceTable table({{u"de"_s, u"German+Annie"_s},
                            {u"de"_s, u"German"_s},
                            {u"de"_s, u"German+Mr_Serious"_s},
                            {u"en-GB"_s, u"English (Great Britain)"_s},
                            {u"ar"_s, u"Arabic+Mr_Serious"_s},
                            {u"cmn"_s, u"Chinese (Mandarin)"_s},
                            {u"fr-FR"_s, u"French"_s}});
    const struct
    {
        const char *what;
        QString text;
        QString storedKey;
        QString column;
        VoicePick expected;
    } cases[] = {
        {"a German list", u"Straße"_s, {}, u"de"_s, {u"de"_s, u"German"_s}},
        {"no column language: the script rule", u"Straße"_s, {}, {}, {u"en-GB"_s, u"English (Great Britain)"_s}},
        {"Cyrillic in a German column", u"кошка"_s, {}, u"de"_s, {u"ru"_s, {}}},
        {"Chinese goes to Mandarin", u"你好"_s, {}, {}, {u"cmn"_s, u"Chinese (Mandarin)"_s}},
        {"a language with variants only", u"قطة"_s, {}, {}, {u"ar"_s, u"Arabic+Mr_Serious"_s}},
        {"a region of the language", u"grenouille"_s, {}, u"fr"_s, {u"fr-FR"_s, u"French"_s}},
        {"a chosen language instead of a voice", u"cat"_s, u"fr:"_s, u"en"_s, {u"fr-FR"_s, u"French"_s}},
        {"a chosen language without a voice", u"cat"_s, u"es:"_s, {}, {u"es"_s, {}}},
        {"a chosen variant", u"Straße"_s, u"de:German+Annie"_s, u"de"_s, {u"de"_s, u"German+Annie"_s}},
    };
    for (const auto &c : cases) {
        const VoicePick pick = table.Choose(c.text, c.storedKey, c.column);
        EXPECT_EQ(pick.language, c.expected.language) << c.what;
        EXPECT_EQ(pick.name, c.expected.name) << c.what;
    }
}

TEST(VoiceChoice, OneEntryPerLanguageNamedAndSortedInTheInterfaceLanguage)
{
    const QList<VoiceInfo> voices = {{u"de"_s, u"German+Annie"_s}, {u"ru"_s, u"Russian"_s},
                                     {u"de"_s, u"German"_s},       {u"en-US"_s, u"English (America)"_s},
                                     {u"en-GB"_s, u"English"_s},   {u"cmn"_s, u"Chinese (Mandarin)"_s},
                                     {u"ru"_s, u"Russian+Max"_s}};
    const auto names = [](const QList<LanguageEntry> &entries) {
        QStringList list;
        for (const LanguageEntry &entry : entries)
            list << entry.name + u" = "_s + VoiceKey(entry.base);
        return list;
    };
    EXPECT_EQ(names(LanguageEntries(voices, false)),
              QStringList({u"Chinese = cmn:Chinese (Mandarin)"_s, u"English = en-US:English (America)"_s,
                           u"German = de:German"_s, u"Russian = ru:Russian"_s}));
    EXPECT_EQ(names(LanguageEntries(voices, true)),
              QStringList({u"Английский = en-US:English (America)"_s, u"Китайский = cmn:Chinese (Mandarin)"_s,
                           u"Немецкий = de:German"_s, u"Русский = ru:Russian"_s}));
    const QList<VoiceInfo> sorted = SortedVoices(voices, false);
    QStringList keys;
    for (const VoiceInfo &voice : sorted)
        keys << VoiceKey(voice);
    EXPECT_EQ(keys, QStringList({u"cmn:Chinese (Mandarin)"_s, u"en-GB:English"_s, u"en-US:English (America)"_s,
                                 u"de:German"_s, u"de:German+Annie"_s, u"ru:Russian"_s, u"ru:Russian+Max"_s}));
    EXPECT_EQ(LanguageName(u"en-GB"_s, true), u"Английский (Великобритания)"_s);
    EXPECT_EQ(LanguageName(u"qqq"_s, false), u"qqq"_s);
}

TEST(VoiceChoice, KeyRoundTripsNamesWithColonsAndBlanks)
{
    const VoiceInfo voice{u"en-US"_s, u"Mary: soft voice"_s};
    EXPECT_EQ(VoiceKey(voice), u"en-US:Mary: soft voice"_s);
    EXPECT_EQ(ParseVoiceKey(VoiceKey(voice)), voice);
    EXPECT_EQ(ParseVoiceKey(QString()), VoiceInfo{});
}

} // namespace
