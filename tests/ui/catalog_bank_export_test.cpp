// The catalog's export action sends the open test to another system's
// question bank: the filter chosen in the dialog picks Moodle XML or an
// IMS QTI package, and the file on disk holds every question with its
// pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

#include "banks/zip_package.h"
#include "catalog_fixture.h"
#include "qt_text.h"
#include "text_util.h"

namespace quizora::testing {
namespace {

TEST(CatalogBankExport, OpenTestGoesOutAsQtiPackageAndMoodleXml) {
    CatalogFixture f;
    srv::TMainForm* form = f.open();
    ASSERT_TRUE(form);
    const std::string source = f.root + "02-geografiya/";
    auto* tests = child<QComboBox>(form, "TestsCB");
    tests->setCurrentIndex(1);
    emit tests->activated(1);
    const int count = static_cast<int>(f.saved(source).size());
    child<QSpinBox>(form, "QActualSE")->setValue(count);
    const std::string out = f.dir().path() + "out/";
    std::filesystem::create_directories(out);

    f.files.answers = {out + "geo.zip"};
    f.files.filters = {QStringLiteral("IMS QTI 2.1 (*.zip)")};
    child<QToolButton>(form, "ExportBtn")->click();
    // The dialog offers both bank formats beside ours.
    ASSERT_FALSE(f.files.requests.empty());
    EXPECT_TRUE(f.files.requests.back().filter.contains(QStringLiteral("Moodle XML (*.xml)")));
    EXPECT_TRUE(f.files.requests.back().filter.contains(QStringLiteral("IMS QTI 2.1 (*.zip)")));
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text,
              cp("Файл geo.zip в формате IMS QTI 2.1 успешно сохранён."));

    auto bytes = readFile(out + "geo.zip");
    ASSERT_TRUE(bytes);
    std::string error;
    auto zip = srv::ZipReader::open(*bytes, error);
    ASSERT_TRUE(zip) << error;
    int items = 0;
    for (const auto& e : zip->entries())
        if (startsWith(e.name, "q") && endsWith(e.name, ".xml")) ++items;
    EXPECT_EQ(items, count);
    const srv::ZipEntry* manifest = zip->find("imsmanifest.xml");
    ASSERT_NE(manifest, nullptr);
    const std::string manifestText = zip->read(*manifest, error).value_or("");
    EXPECT_NE(manifestText.find("imsqti_item_xmlv2p1"), std::string::npos);
    for (const char* picture : {"flag.jpg", "strelka.gif"}) {
        const srv::ZipEntry* e = zip->find(std::string("media/") + picture);
        ASSERT_NE(e, nullptr) << picture;
        EXPECT_EQ(zip->read(*e, error), readFile(source + picture)) << picture;
    }

    // The same extension as our XML: the filter decides.
    f.messages.entries.clear();
    f.files.answers = {out + "geo.xml"};
    f.files.filters = {QStringLiteral("Moodle XML (*.xml)")};
    child<QToolButton>(form, "ExportBtn")->click();
    ASSERT_EQ(f.messages.entries.size(), 1u);
    EXPECT_EQ(f.messages.entries[0].text,
              cp("Файл geo.xml в формате Moodle XML успешно сохранён."));
    const std::string moodle = readFile(out + "geo.xml").value_or("");
    EXPECT_TRUE(startsWith(moodle, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>"));
    EXPECT_NE(moodle.find("<file name=\"flag.jpg\" path=\"/\" encoding=\"base64\">"),
              std::string::npos);
    // Cancelled: nothing is written.
    f.files.answers = {""};
    child<QToolButton>(form, "ExportBtn")->click();
    EXPECT_EQ(f.messages.entries.size(), 1u);
}

}  // namespace
}  // namespace quizora::testing
