// The yardstick of the start-up benchmark: what any small Qt program shows, a label and
// a line edit with text in the default font, and nothing else; runs until it is ended.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QVBoxLayout layout(&window);
    QLabel label(QStringLiteral("A label with some text"));
    QLineEdit edit(QStringLiteral("A line edit with some text"));
    layout.addWidget(&label);
    layout.addWidget(&edit);
    window.show();
    return app.exec();
}
