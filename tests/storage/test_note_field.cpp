/*
 * Checks how the HTML of a note field becomes plain text, and how two such fields become one
 * word-list line. CleanNoteField is compared with a table of markup and expected text;
 * AppendNoteLine, whose expected lines show the same cleaning, then joins term and translation
 * with "#". The last test feeds markup that never closes, where the text must come back unchanged.
 */
#include "NoteFieldText.h"

#include <gtest/gtest.h>

namespace {

// A field and its cleaned text, both in UTF-8.
struct FieldCase
{
    const char *html;
    const char *text;
};

// Field text as card editors save it.
const FieldCase kFieldCases[] = {
    {"cat", "cat"},
    {"<b>cat</b>", "cat"},
    {"<span style=\"color: rgb(0, 0, 255);\">кошка</span>", "кошка"},
    {"one<br>two<br/>three<BR />four", "one two three four"},
    {"<div>first</div><div>second</div>", "first second"},
    {"a<p>b</p>c", "a b c"},
    {"&nbsp;cat&nbsp;&nbsp;dog&nbsp;", "cat dog"},
    {"Tom &amp; Jerry &lt;3 &gt; &quot;x&quot; &apos;y&#39;", "Tom & Jerry <3 > \"x\" 'y'"},
    {"&#1082;&#x43E;&#X448;ка", "кошка"},
    {"caf&eacute; &euro;5 &mdash; &laquo;ok&raquo;", "café €5 — «ok»"},
    {"&#128512;", "\xF0\x9F\x98\x80"},
    {"&#0; &#xD800; &#99999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
    {"&unknown; & &amp &#; &#x;", "&unknown; & &amp &#; &#x;"},
    {"hello[sound:hello_1.mp3]", "hello"},
    {"[sound:a.mp3] word [sound:b.ogg]", "word"},
    {"[sound:never closed", "[sound:never closed"},
    {"{{c1::Paris}} is in France", "Paris is in France"},
    {"{{c1::Paris::city}} and {{c2::Rome::capital}}", "Paris and Rome"},
    {"{{c1::a {{c2::nested}} b}}", "a nested b"},
    {"{{c12::<b>bold</b> answer::a <i>hint</i>}}!", "bold answer!"},
    {"{{c1::unclosed", "unclosed"},
    {"}} and :: stay outside clozes", "}} and :: stay outside clozes"},
    {"{{not a cloze}}", "{{not a cloze}}"},
    {"C# and F#", "C# and F#"},
    {"a#b#c", "a#b#c"},
    {"x < y and y > z", "x < y and y > z"},
    {"a <3 b", "a <3 b"},
    {"<img src=\"cat.jpg\">cat", "cat"},
    {"<!-- note -->kept<!-- unclosed", "kept"},
    // Style sheets and programs are not what the card shows.
    {"<style>.card { font-family: arial; }</style>cat", "cat"},
    {"<STYLE type=\"text/css\">p{}</Style>a<script>var x = '<b>';</script>b", "ab"},
    {"dog<script src=\"x.js\"/>s", "dogs"},
    {"kept<style>never closed", "kept"},
    {"line\r\nbreak\tand\u00A0blanks  \u2028here", "line break and blanks here"},
    {"   ", ""},
    {"", ""},
};

TEST(NoteField, CleansWhatCardEditorsSave)
{
    // Tags such as b and span vanish without a gap, while br, div and p leave a blank; runs of
    // blanks shrink to one and the ends are trimmed. A cloze keeps its answer and loses its hint:
    // "{{c1::Paris::city}}" gives "Paris". Entities that are unknown or lack their semicolon stay
    // as written.
    for (const FieldCase &c : kFieldCases)
        EXPECT_EQ(CleanNoteField(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

// A note's line: a "#" in the term protected and counted; no line for a note without
// text or whose term is only an image.
TEST(NoteField, NoteLines)
{
    // The first "#" of a line separates the two halves, so one inside the term is swapped for the
    // full-width U+FF03; in the translation it can stay.
    const struct
    {
        const char *term;
        const char *translation;
        const char *line;   // nullptr: no line
        // Counts the signs replaced in the term only: "номер #1" as a translation adds nothing.
        qsizetype hashes;
    } cases[] = {
        {"cat", "кошка", "cat#кошка", 0},
        {"C#", "си шарп", "C\uFF03#си шарп", 1},
        {"<b>#</b>1 and #2", "номер #1", "\uFF03""1 and \uFF03""2#номер #1", 2},
        {"only term", "", "only term", 0},
        {"", "only translation", "#only translation", 0},
        {"", "", nullptr, 0},
        {"&nbsp;<br>", "<div></div>", nullptr, 0},
        {"<img src=\"cat.jpg\">", "кошка", nullptr, 0},
        {"<img src=\"cat.jpg\">cat", "кошка", "cat#кошка", 0},
    };
    for (const auto &c : cases) {
        // Starts with some text to show that a line is appended to it, and that a refused note
        // leaves it as it was.
        QString out = QStringLiteral("before");
        qsizetype hashes = 0;
        const bool added = AppendNoteLine(out, QString::fromUtf8(c.term), QString::fromUtf8(c.translation), &hashes);
        EXPECT_EQ(added, c.line != nullptr) << c.term;
        // When no line is expected the text must still be exactly "before".
        EXPECT_EQ(out, "before" + (c.line ? QString::fromUtf8(c.line) : QString())) << c.term;
        EXPECT_EQ(hashes, c.hashes) << c.term;
    }
}

// Many '<' without a '>' or '[sound:' without ']' must not cost a search each.
TEST(NoteField, UnclosedMarkupStaysLinear)
{
    // 200000 characters with no closing bracket at all; none of them forms a tag, so all are kept
    // as text.
    const QString tags = QString("<a").repeated(100000);
    EXPECT_EQ(CleanNoteField(tags), tags);
    // The same for sound references: 350000 characters without a closing bracket.
    const QString sounds = QString("[sound:").repeated(50000);
    EXPECT_EQ(CleanNoteField(sounds), sounds);
}

} // namespace
