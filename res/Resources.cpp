/*
 * Registers the Qt resources once, at global scope because Q_INIT_RESOURCE cannot be used inside a
 * namespace.
 */
#include "res/Resources.h"

#include <QtCore/QtGlobal>

void initLumaroResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(lumaro);
        return true;
    }();
    (void)done;
}
