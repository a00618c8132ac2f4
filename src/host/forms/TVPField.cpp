/*
 * Gives the lookup button its default look and resolves its connection, falling back to the form's
 * when none is set or the one set was destroyed.
 */
#include "TVPField.h"

#include "DataSet.h"
#include "FormConnection.h"
#include "Glyphs.h"
#include "SDCOMConnection.h"

TVPField::TVPField(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setIcon(glyphIcon(Glyph::Magnifier));
    setToolTip(QStringLiteral("Lupa"));
    setFocusPolicy(Qt::NoFocus);
}

SDCOMConnection *TVPField::remoteServer() const
{
    return m_remoteServer ? m_remoteServer.data() : formConnection(this);
}
