#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include "app/Commands.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(kWindowTitle);
    window.show();
    return application.exec();
}
