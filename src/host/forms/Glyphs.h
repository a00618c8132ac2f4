#pragma once

#include <QIcon>

// The small pictures of the suite's buttons, drawn rather than shipped as image files.
enum class Glyph {
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
    Magnifier,
    Query,
    Notes,
    Print,
    Preview,
    SwitchView,
};

// A 16 x 16 icon with a normal and a greyed (disabled) image.
QIcon glyphIcon(Glyph glyph);

// The suite's logo for the top-right corner of the forms, `width` x `height` pixels.
QPixmap vardelLogo(int width, int height);
