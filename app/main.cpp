#include <QtWidgets/QApplication>

#include "app/MainWindow.h"
#include "app/ShowApp.h"
#include "platform/QtPlatform.h"
#include "res/Commands.h"
#include "res/Resources.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    initLumaroResources();
    platform::QtPlatform qtPlatform({ kWindowTitle, {} });
    ShowApp showApp(qtPlatform.services());
    qtPlatform.setDialogParent([&showApp] { return static_cast<QWidget*>(showApp.mainWindow()); });
    if (!showApp.startUp()) {
        return 0;
    }
    return application.exec();
}
