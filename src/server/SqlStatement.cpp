/*
 * Rewrites named parameters into the dialect's markers in a single left-to-right pass made by the
 * constructor. Each turn of the loop takes one piece at the current position, copies or replaces
 * it and moves past it, so a colon inside a copied piece is never examined. Names are kept in
 * first-use order, which gives the marker numbers.
 */
#include "SqlStatement.h"

#include "SqlDialect.h"

namespace {

bool startsIdentifier(QChar character)
{
    return character.isLetter() || character == u'_';
}

bool continuesIdentifier(QChar character)
{
    return character.isLetterOrNumber() || character == u'_';
}

} // namespace

SqlStatement::SqlStatement(const QString &text, const SqlDialect &dialect)
    : m_text(text)
{
    m_prepared.reserve(text.size());
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar character = text.at(i);
        if (character == u'\'' || character == u'"') {
            // Quoted text or name; a doubled quote stays inside.
            qsizetype end = i + 1;
            while (end < length) {
                if (text.at(end) == character) {
                    if (end + 1 < length && text.at(end + 1) == character) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Steps past the closing quote; when there is none, the clamp keeps the end at the
            // text's length and the rest is copied as quoted.
            end = qMin(end + 1, length);
            m_prepared += QStringView(text).mid(i, end - i);
            i = end;
        } else if (character == u'-' && i + 1 < length && text.at(i + 1) == u'-') {
            qsizetype end = text.indexOf(u'\n', i);
            end = end < 0 ? length : end;
            m_prepared += QStringView(text).mid(i, end - i);
            i = end;
        } else if (character == u'/' && i + 1 < length && text.at(i + 1) == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? length : end + 2;
            m_prepared += QStringView(text).mid(i, end - i);
            i = end;
        } else if (character == u':' && i + 1 < length && text.at(i + 1) == u':') {
            // Both colons are taken together: in x::date, copying just one would leave :date to be
            // read as a parameter.
            m_prepared += QLatin1String("::");
            i += 2;
        } else if (character == u':' && i + 1 < length && startsIdentifier(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < length && continuesIdentifier(text.at(end)))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            qsizetype position = -1;
            // Case is ignored: :A, :b, :a keeps A and b and yields markers 1, 2, 1.
            for (qsizetype n = 0; n < m_parameterNames.size(); ++n)
                if (m_parameterNames.at(n).compare(name, Qt::CaseInsensitive) == 0)
                    position = n;
            if (position < 0) {
                m_parameterNames.append(name);
                position = m_parameterNames.size() - 1;
            }
            m_prepared += dialect.parameterMarker(int(position) + 1);
            i = end;
        } else {
            // A colon before a digit, or ending the text, is also copied here unchanged.
            m_prepared += character;
            ++i;
        }
    }
}
