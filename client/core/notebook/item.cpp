/*
 * Value helpers over the notebook's places and items: the path of a kept movie, the folder ending
 * in a slash, and an item's question text.
 */
#include "client/core/notebook/item.h"

namespace notebook {

Places Places::ofInstallation(const core::Installation &installation)
{
    return {installation.notebookFile(), installation.notebookDir()};
}

QString Places::movieFile(const QString &hash) const
{
    // Adds the slash only when the folder lacks one, so places not yet normalized give the same
    // path.
    return folder + (folder.endsWith('/') ? QString() : QStringLiteral("/")) + QStringLiteral("movies/") + hash
        + QStringLiteral(".swf");
}

Places normalized(Places places)
{
    if (!places.folder.endsWith('/'))
        places.folder += '/';
    return places;
}

QString Item::text() const
{
    QStringList parts;
    for (const Piece &piece : question)
        parts << piece.text;
    return parts.join('\n');
}

} // namespace notebook
