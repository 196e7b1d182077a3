// The yardstick of the start-up benchmark: a bare Qt program that shows one 200x50
// widget and nothing else, and runs until it is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 50);
    window.show();
    return app.exec();
}
