// The font chooser's keys: Enter means OK and Escape means Cancel wherever the focus
// is, including the embedded font dialog's own lists, which would otherwise close
// that dialog alone and leave an empty chooser.
#include "Dialogs.h"
#include "FontSpec.h"
#include "ModalDialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// The list of the embedded dialog that holds this item.
QListView *ListHolding(QFontDialog *fonts, const QString &item)
{
    for (QListView *list : fonts->findChildren<QListView *>()) {
        const QAbstractItemModel *model = list->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == item)
                return list;
        }
    }
    return nullptr;
}
} // namespace

class TestFontChooserKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
};

void TestFontChooserKeys::initTestCase()
{
    Dialogs::SetScripted(false);
}

void TestFontChooserKeys::keys_data()
{
    QTest::addColumn<QString>("target");   // "family", "style", "size" or "colour"
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("chosen");      // OK, else Cancel

    QTest::newRow("Return in the font list") << "family" << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter in the font list") << "family" << int(Qt::Key_Enter) << true << true;
    QTest::newRow("Return in the style list") << "style" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Return in the size field") << "size" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Return on the colour button") << "colour" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Escape in the font list") << "family" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Escape in the style list") << "style" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Escape in the size field") << "size" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Escape on the colour button") << "colour" << int(Qt::Key_Escape) << false << false;
}

void TestFontChooserKeys::keys()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, chosen);

    FontSpec start;
    start.Face = QStringLiteral("DejaVu Sans");
    start.PointSize = 14;
    start.Color = 0x00336699u;
    start.CharSet = 204;

    bool sawDialog = false;
    QString expectedFace;
    WhenModal(this, sawDialog, [&](QWidget *dialog) {
        auto *fonts = dialog->findChild<QFontDialog *>();
        QVERIFY(fonts);
        QListView *families = ListHolding(fonts, QStringLiteral("DejaVu Sans"));
        QListView *styles = ListHolding(fonts, QStringLiteral("Bold"));
        QVERIFY(families && styles && families != styles);
        // Pick another family with the keyboard first: Enter must take what is picked.
        families->setFocus();
        QTest::keyClick(families, Qt::Key_Down);
        expectedFace = families->currentIndex().data().toString();
        QVERIFY(!expectedFace.isEmpty() && expectedFace != start.Face);

        QWidget *receiver = nullptr;
        if (target == QLatin1String("family"))
            receiver = families;
        else if (target == QLatin1String("style"))
            receiver = styles;
        else if (target == QLatin1String("size")) {
            for (QLineEdit *edit : fonts->findChildren<QLineEdit *>()) {
                if (!edit->isReadOnly())   // the family and style fields only show the lists' picks
                    receiver = edit;
            }
        }
        else
            receiver = dialog->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(receiver);
        receiver->setFocus();
        QTest::keyClick(receiver, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        // The whole chooser ends at once; it is never left up without its font dialog.
        QVERIFY2(!dialog->isVisible(), fonts->isVisible() ? "still up" : "left up and blank");
    });

    const std::optional<FontSpec> result = Dialogs::ChooseFont(nullptr, start);
    QVERIFY(sawDialog);
    QCOMPARE(result.has_value(), chosen);
    if (!chosen)
        return;
    QCOMPARE(result->Face, expectedFace);
    QCOMPARE(result->Color, start.Color);
    QCOMPARE(result->CharSet, start.CharSet);
}

QTEST_MAIN(TestFontChooserKeys)
#include "tst_font_chooser_keys.moc"
