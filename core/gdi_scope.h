// Scope guards for GDI objects, so painting code cannot leak or leave a device context
// changed on an early return.
#ifndef FRAGSCOPE_GDI_SCOPE_H
#define FRAGSCOPE_GDI_SCOPE_H

#include "core/win.h"

// Puts an object into a device context for one scope and takes it out again.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object != NULL ? SelectObject(dc, object) : NULL) {}
    ~ScopedSelect() {
        if (previous_ != NULL && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A memory device context compatible with another, for one scope.
class ScopedMemoryDC {
public:
    explicit ScopedMemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~ScopedMemoryDC() {
        if (dc_ != NULL) DeleteDC(dc_);
    }
    HDC get() const { return dc_; }
    ScopedMemoryDC(const ScopedMemoryDC&) = delete;
    ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;

private:
    HDC dc_;
};

// A solid brush that lives for one scope.
class AutoDeleteBrush {
public:
    explicit AutoDeleteBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~AutoDeleteBrush() {
        if (brush_ != NULL) DeleteObject(brush_);
    }
    HBRUSH get() const { return brush_; }
    AutoDeleteBrush(const AutoDeleteBrush&) = delete;
    AutoDeleteBrush& operator=(const AutoDeleteBrush&) = delete;

private:
    HBRUSH brush_;
};

// Limits painting to a rectangle for one scope; the device context's clipping comes back.
class ScopedClip {
public:
    ScopedClip(HDC dc, int left, int top, int right, int bottom) : dc_(dc), saved_(SaveDC(dc)) {
        if (saved_ != 0) IntersectClipRect(dc, left, top, right, bottom);
    }
    ~ScopedClip() {
        if (saved_ != 0) RestoreDC(dc_, saved_);
    }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    HDC dc_;
    int saved_;
};

// Puts a new object (a font, a bitmap) in the place of an owned one, which is deleted.
template <typename Object>
inline void replaceOwnedObject(Object* owned, Object replacement) {
    if (*owned != NULL) DeleteObject(*owned);
    *owned = replacement;
}

#endif
