// Writes a complete site folder, its signing key and the installation data the client
// needs, and stages that data into an installation folder.
#pragma once

#include "site/catalog.h"

#include <QString>

#include <string>

namespace site {

// The version the site offers; an installation staged to be offered an update has one less.
constexpr int kOfferedVersion = 3;
// A paper's movie shows this many questions a page.
constexpr int kQuestionsPerPage = 3;

// Where the parts of a generated site lie. The served folder never holds the private key.
struct SiteFolders {
    QString served; // the folder the server serves
    QString keys; // served + "-keys": update.key (private) and update.pub
    QString install; // served + "-install": the installation data
};

SiteFolders foldersOf(const QString &servedDir);

struct GenerateOptions {
    Profile profile = Profile::Demo;
    std::string host = "127.0.0.1:8080"; // the site host, for the package address in update.txt
};

struct GenerateSummary {
    int categories = 0;
    int leaves = 0;
    int papers = 0;
    int movies = 0;
};

// Writes the site into servedDir (created when missing). An existing update.key is kept,
// so regenerating signs with the same key; everything else is the same for the same profile.
GenerateSummary generate(const QString &servedDir, const GenerateOptions &options);

// The package address update.txt holds for a host, such as "127.0.0.1:8080".
std::string packageAddress(const std::string &host);
// Points update.txt at the package on another host (a test site learns its port late).
void writePackageAddress(const QString &servedDir, const std::string &host);

// Copies the installation data of a generated site into an installation folder, with a
// Config.ini for the host (kept when it already names that host) and a version.cfg of the
// offered version, or one less when an update is to be offered.
void install(const QString &servedDir, const QString &appDir, const std::string &host, bool offerUpdate);

} // namespace site
