// The one owner of the images panels share. A panel holds the images it shows and lets
// them go when its window's controls go (or its DPI changes); the owner counts the holders
// of each, so that sixteen panels at one DPI show one set of button images, as one
// program would load them once.
#include "ui/shared_images.h"

#include <stdlib.h>

struct SharedImage {
    const void* design;
    int dpi;
    int holders;
    HBITMAP image;
    SharedImage* next;
};

static SharedImage* sharedImages = NULL;

static SharedImage* findImage(const void* design, int dpi) {
    for (SharedImage* shared = sharedImages; shared != NULL; shared = shared->next)
        if (shared->design == design && shared->dpi == dpi) return shared;
    return NULL;
}

HBITMAP UI_holdImage(const void* design, int dpi, SharedImageMaker make) {
    SharedImage* shared = findImage(design, dpi);
    if (shared != NULL) {
        shared->holders++;
        return shared->image;
    }
    HBITMAP image = make(design, dpi);
    if (image == NULL) return NULL;
    shared = (SharedImage*)calloc(1, sizeof(SharedImage));
    if (shared == NULL) {
        DeleteObject(image);
        return NULL;
    }
    shared->design = design;
    shared->dpi = dpi;
    shared->holders = 1;
    shared->image = image;
    shared->next = sharedImages;
    sharedImages = shared;
    return image;
}

void UI_letGoImage(HBITMAP* image) {
    if (*image == NULL) return;
    for (SharedImage** link = &sharedImages; *link != NULL; link = &(*link)->next) {
        SharedImage* shared = *link;
        if (shared->image != *image) continue;
        if (--shared->holders == 0) {
            *link = shared->next;
            DeleteObject(shared->image);
            free(shared);
        }
        break;
    }
    *image = NULL;
}

void UI_deleteSharedImages(void) {
    while (sharedImages != NULL) {
        SharedImage* shared = sharedImages;
        sharedImages = shared->next;
        DeleteObject(shared->image);
        free(shared);
    }
}
