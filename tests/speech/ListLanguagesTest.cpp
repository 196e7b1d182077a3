#include "ListLanguages.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList Column(const char *words)
{
    return QString::fromUtf8(words).split(u'|');
}

struct GuessCase
{
    const char *what;
    const char *words;   // one column, '|' between entries
    const char *expected;
};

TEST(ListLanguages, GuessesTheLanguageOfAWholeColumn)
{
    const GuessCase cases[] = {
        {"German", "der Hund|die Katze|das Haus|die Straße|schön|das Mädchen|das Frühstück|die Zeitung|"
                   "der Kühlschrank|gemütlich|das Brötchen|der Bahnhof|das Wörterbuch|ich möchte|sprechen",
         "de"},
        {"French", "le chien|la grenouille|la maison|aujourd'hui|beaucoup|le château|la fenêtre|"
                   "s'il vous plaît|l'oiseau|le fromage|la bibliothèque|pourquoi|les yeux|la voiture",
         "fr"},
        {"Spanish", "el perro|la rana|el jamón|la casa|mañana|el niño|la ventana|¿dónde está?|"
                    "la biblioteca|el desayuno|los ojos|el coche|trabajar|hablar|la ciudad|muchas gracias",
         "es"},
        {"Italian", "il cane|la rana|la casa|domani|il bambino|la finestra|dov'è|la biblioteca|"
                    "la colazione|gli occhi|la macchina|lavorare|parlare|la città|grazie mille|perché",
         "it"},
        {"Portuguese", "o cão|a rã|a casa|amanhã|o menino|a janela|onde está|a biblioteca|"
                       "o pequeno-almoço|os olhos|o carro|trabalhar|falar|a cidade|muito obrigado|o coração",
         "pt"},
        {"Dutch", "de hond|de kikker|het huis|morgen|het meisje|het raam|waar is|de bibliotheek|"
                  "het ontbijt|de ogen|de auto|werken|spreken|de stad|dank je wel|gezellig",
         "nl"},
        {"Polish", "pies|żaba|dom|jutro|dziewczynka|okno|gdzie jest|biblioteka|śniadanie|oczy|samochód|"
                   "pracować|mówić|miasto|dziękuję bardzo|książka",
         "pl"},
        {"Swedish", "hunden|grodan|huset|i morgon|flickan|fönstret|var är|biblioteket|frukost|ögonen|"
                    "bilen|att arbeta|att tala|staden|tack så mycket|boken",
         "sv"},
        {"English", "the dog|the frog|the house|tomorrow|the girl|the window|where is|the library|"
                    "breakfast|the eyes|the car|to work|to speak|the city|thank you|the book",
         "en"},
        {"Russian", "собака|лягушка|дом|завтра|девочка|окно|где|библиотека|завтрак|глаза|машина|"
                    "работать|говорить|город|спасибо|книга",
         "ru"},
        {"German with a few loan words", "der Computer|das Handy|die Straße|der Kühlschrank|das Frühstück|"
                                         "die Zeitung|gemütlich|das Wörterbuch|ich möchte|der Bahnhof|"
                                         "das Brötchen|schön|die Entschuldigung",
         "de"},
        {"too short to tell", "Hund", ""},
        {"one word again and again", "word word word word word word word word word word word word|dog", ""},
        {"nothing to tell from", "|  |", ""},
    };
    for (const GuessCase &c : cases)
        EXPECT_EQ(GuessLanguage(Column(c.words)), QString::fromLatin1(c.expected)) << c.what;
}

TEST(ListLanguages, HalfIsSaidInItsColumnsLanguageWhenTheScriptFits)
{
    const struct
    {
        QString text;
        QString column;
        QString expected;
    } cases[] = {
        {u"Straße"_s, u"de"_s, u"de"_s},
        {u"42"_s, u"de"_s, u"de"_s},              // no letters: the column's
        {u"кошка"_s, u"de"_s, u"ru"_s},           // Cyrillic in a German column: the script rule
        {u"кішка"_s, u"uk"_s, u"uk"_s},           // Cyrillic of another language
        {u"cat"_s, u"ru"_s, u"en"_s},             // Latin in a Russian column
        {u"猫"_s, u"ja"_s, u"ja"_s},              // kanji alone in a Japanese list
        {u"猫"_s, u"zh"_s, u"zh"_s},
        {u"ねこ"_s, u"zh"_s, u"ja"_s},
        {u"γάτα"_s, u"el"_s, u"el"_s},
        {u"Straße"_s, QString(), u"en"_s},        // not told: the script rule
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeechLanguage(c.text, c.column), c.expected) << c.text.toStdString() << " in " << c.column.toStdString();
}

} // namespace
