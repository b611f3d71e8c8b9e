#pragma once
// What a database location is, without asking any engine: the settings and the
// messages need only this much. A PostgreSQL URI is read by libpq's own parser
// before any part of it is shown or kept, so that what libpq takes for a
// password (whatever characters it holds) is what is left out.

#include <QString>

namespace qel::data {

// True when `location` is a URI ("scheme://..."), not a file path.
bool isUriLocation(const QString& location);

// The URI's scheme in lower case, or empty for a file path.
QString uriScheme(const QString& location);

// The location as messages show it: a URI without any secret it carries (its
// password, sslpassword, any parameter whose name holds "password"). A
// PostgreSQL URI libpq cannot read, or reads so that a password would show in
// another part, shows as its scheme alone.
QString displayLocation(const QString& location);

// The location as it may be stored (a list of recent banks): a URI without any
// secret, meaning what it meant to libpq otherwise; empty for a PostgreSQL URI
// shown as its scheme alone.
QString locationWithoutPassword(const QString& location);

// Why libpq cannot read a PostgreSQL URI (without the parts of it libpq's
// message would repeat), or empty when it can.
QString postgresUriProblem(const QString& location);

// True when libpq reads a password from the URI itself.
bool uriCarriesPassword(const QString& location);

}  // namespace qel::data
