// The floor of the shell's start: a bare Qt program that shows one empty window of the
// maintenance screen's size, grabs it to a PNG file and exits.
//
//   start_floor FILE

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: start_floor FILE\n");
        return 2;
    }
    QWidget window;
    window.resize(715, 491);
    window.show();
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
