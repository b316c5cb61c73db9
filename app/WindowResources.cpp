/*
 * Registers the compiled-in pictures resource once, however often InitWindowResources is called.
 */
#include "app/WindowResources.h"

#include <QtGlobal>

static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

void InitWindowResources() {
    static const bool done = (InitPictures(), true);
    Q_UNUSED(done);
}
