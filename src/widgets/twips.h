#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <QtMath>

// Window layouts are given in twips: 15 twips make one pixel at 96 dots per inch.
inline int twips(int value)
{
    return qRound(value / 15.0);
}

inline void placeTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// The classic dialog fonts; the family is substituted with a free look-alike where it is missing.
inline QFont designFont(const QString &family, double points, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The windows are designed in these families; use free look-alikes where they are missing.
inline void installDesignFonts()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

// The toolkit's default font, marked as set so that a bold frame around the control does not
// pass its boldness on.
inline QFont plainFont()
{
    QFont font;
    font.setFamily(font.family());
    font.setPointSizeF(font.pointSizeF());
    font.setBold(false);
    font.setItalic(false);
    return font;
}

inline QFont sansFont(double points, bool bold = false, bool italic = false)
{
    return designFont(QStringLiteral("MS Sans Serif"), points, bold, italic);
}
