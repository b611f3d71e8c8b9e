#pragma once
// What a database location is, without asking any engine: the settings and the
// messages need only this much.

#include <QString>

namespace qel::data {

// True when `location` is a URI ("scheme://..."), not a file path.
bool isUriLocation(const QString& location);

// The URI's scheme in lower case, or empty for a file path.
QString uriScheme(const QString& location);

// The location as messages show it: a URI without any password it carries.
QString displayLocation(const QString& location);

// The location as it may be stored (a list of recent banks): a URI without any
// password in its authority or its parameters.
QString locationWithoutPassword(const QString& location);

}  // namespace qel::data
