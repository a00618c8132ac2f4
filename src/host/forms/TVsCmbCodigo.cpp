/*
 * Pairs each combo item with the code at the same index, so selecting by code is a search in
 * m_codigos.
 */
#include "TVsCmbCodigo.h"

TVsCmbCodigo::TVsCmbCodigo(QWidget *parent)
    : QComboBox(parent)
{ }

void TVsCmbCodigo::setCodigos(const QStringList &codes)
{
    m_codigos = codes;
}

// With 3 items and 1 code, two empty codes are added first and the new code lands at index 3, like
// its item.
void TVsCmbCodigo::addCodigo(const QString &text, const QString &code)
{
    // Codes line up with items even when the code list was shorter.
    while (m_codigos.size() < count())
        m_codigos.append(QString());
    m_codigos.append(code);
    addItem(text);
}

void TVsCmbCodigo::clearCodigos()
{
    m_codigos.clear();
    clear();
}

QString TVsCmbCodigo::codigo() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_codigos.size() ? m_codigos.at(index) : QString();
}

void TVsCmbCodigo::setCodigo(const QString &code)
{
    setCurrentIndex(indexOfCodigo(code));
}

int TVsCmbCodigo::indexOfCodigo(const QString &code) const
{
    // A missing code gives -1, which passes the test unchanged; a code beyond the last item also
    // becomes -1.
    const int index = int(m_codigos.indexOf(code));
    return index < count() ? index : -1;
}
