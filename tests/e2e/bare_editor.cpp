// The yardstick of the memory test: a bare Qt program that holds a UTF-8 text file in a
// shown QPlainTextEdit and nothing else. It prints "ready" once the editor is on the
// screen and runs until it is ended.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_editor TEXTFILE\n");
        return 2;
    }
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        editor.setPlainText(QString::fromUtf8(file.readAll()));
    }
    editor.resize(258, 280);
    editor.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
