// pemra-tool swf text on a shared document page whose letters only their shapes name.
#include "tests/support/testpaths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failure is reported but does not stop the test; the standard output is returned as text.
QString run(const QStringList &args)
{
    QProcess process;
    process.start(PEMRA_TOOL, QStringList {"swf", "text"} + args);
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(SwfTextTool, PrintsTheSentencesOfThePageAndWhatTheCodesAloneGive)
{
    const QString page = testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf";
    const QString sentence = QString::fromUtf8(
        "The channel component of Tourism New Zealand’s strategy aims to convert travellers’ intention");
    QTemporaryDir cache;
    // With a cache, the full sentence is recovered and text is stored under pagetext.
    EXPECT_TRUE(run({page, "--cache", cache.path()}).contains(sentence));
    EXPECT_FALSE(QDir(cache.filePath("pagetext")).isEmpty());
    // Using only the character codes leaves letters out, so the sentence never appears.
    const QString codes = run({page, "--codes-only"});
    EXPECT_TRUE(codes.contains(QStringLiteral("Th chann")));
    EXPECT_FALSE(codes.contains(sentence));
}

} // namespace
