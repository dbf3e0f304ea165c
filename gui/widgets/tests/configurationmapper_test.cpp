/*
 * Tests how ConfigurationMapper ties input widgets to settings. Adding a widget shows the stored
 * value in it, accepting the dialog writes the edited values back, and closing the dialog either
 * way stores its size. The tests build a dialog, change its widgets and then compare them with the
 * global settings. Those settings are shared by the whole process, so the fixture resets them
 * after each test.
 */
#include "configurationmapper.h"
#include "pathedit.h"

#include <appenvironment.h>
#include <services.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

Configuration *settings()
{
    return Services::configuration();
}

class MapperTest : public testing::Test
{
protected:
    void TearDown() override { apptest::resetSettings(); }
};

} // namespace

TEST_F(MapperTest, AcceptSavesEveryKindRejectOnlyTheSize)
{
    // Removes any size left under this key, so the first dialog does not start from an earlier
    // one.
    settings()->setLocalValue(QStringLiteral("Geometry/QDialog"), QVariant());
    apptest::setSetting(Configuration::exportAuthor, QStringLiteral("Anna"));
    apptest::setSetting(Configuration::analysisLines, 3);
    apptest::setSetting(Configuration::boardShowCoordinates, true);
    apptest::setSetting(Configuration::exportFormat, 2);

    // Rejecting must come first. Accepting stores "Bert", 5 and the other new values, so a later
    // pass would no longer find "Anna" and 3 when its widgets are loaded.
    for (const bool accept : {false, true}) {
        QDialog dialog;
        auto *mapper = new ConfigurationMapper(&dialog);
        // No name is passed here, so the key is "Geometry/" followed by the dialog's type name.
        EXPECT_EQ(mapper->geometryKey(), QStringLiteral("Geometry/QDialog"));
        // The widgets are children of the dialog, which deletes them at the end of each pass.
        auto *edit = new QLineEdit(&dialog);
        auto *spin = new QSpinBox(&dialog);
        auto *check = new QCheckBox(&dialog);
        auto *combo = new QComboBox(&dialog);
        // The items have to be there before add(), because the stored index 2 can be selected only
        // when a third item exists.
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto *path = new PathEdit(&dialog);
        auto *group = new QButtonGroup(&dialog);
        // Ids 4 and 7 differ from the positions 0 and 1, so the 7 expected below proves that the
        // button's id is stored and not its place in the group.
        for (int id : {4, 7})
            group->addButton(new QRadioButton(&dialog), id);
        mapper->add(edit, Configuration::exportAuthor);
        mapper->add(spin, Configuration::analysisLines);
        mapper->add(check, Configuration::boardShowCoordinates);
        mapper->add(combo, Configuration::exportFormat);
        mapper->add(path, Configuration::exportTitle);
        mapper->add(group, Configuration::exportPieceFormat);
        EXPECT_EQ(edit->text(), QStringLiteral("Anna"));
        EXPECT_EQ(spin->value(), 3);
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(combo->currentIndex(), 2);

        edit->setText(QStringLiteral("Bert"));
        spin->setValue(5);
        check->setChecked(false);
        combo->setCurrentIndex(1);
        path->setPath(QStringLiteral("/tmp/x"));
        group->button(7)->setChecked(true);
        dialog.resize(321, 234);
        if (accept)
            dialog.accept();
        else
            dialog.reject();
        // Checked in both passes, since rejecting drops the edited values but still keeps the
        // size.
        EXPECT_EQ(settings()->localValue(QStringLiteral("Geometry/QDialog")).toSize(), QSize(321, 234));
        const Configuration *c = settings();
        if (!accept) {
            EXPECT_EQ(c->textValue(Configuration::exportAuthor), QStringLiteral("Anna"));
            EXPECT_EQ(c->intValue(Configuration::analysisLines), 3);
        } else {
            EXPECT_EQ(c->textValue(Configuration::exportAuthor), QStringLiteral("Bert"));
            EXPECT_EQ(c->intValue(Configuration::analysisLines), 5);
            EXPECT_FALSE(c->boolValue(Configuration::boardShowCoordinates));
            EXPECT_EQ(c->intValue(Configuration::exportFormat), 1);
            EXPECT_EQ(c->textValue(Configuration::exportTitle), QStringLiteral("/tmp/x"));
            EXPECT_EQ(c->intValue(Configuration::exportPieceFormat), 7);
        }
    }
}

TEST_F(MapperTest, ResetShowsDefaultsWithoutWritingAndUnknownIdsChangeNothing)
{
    apptest::setSetting(Configuration::analysisLines, 7);
    apptest::setSetting(Configuration::exportPieceFormat, 99);
    QDialog dialog;
    // The mapper is declared after its dialog, so it is destroyed first and the dialog does not
    // try to delete an object on the stack.
    ConfigurationMapper mapper(QStringLiteral("Test"), &dialog);
    QSpinBox spin;
    spin.setRange(0, 100);
    QButtonGroup group;
    QRadioButton one, two;
    group.addButton(&one, 1);
    group.addButton(&two, 2);
    // Checked before add(), so the test can see that the unknown id 99 leaves the group's
    // selection as it was.
    two.setChecked(true);
    mapper.add(&spin, Configuration::analysisLines);
    mapper.add(&group, Configuration::exportPieceFormat);
    EXPECT_TRUE(two.isChecked()) << "no button has id 99";
    // Defaults go into the widgets and not into the settings: after the reject the stored value is
    // still 7, and restore() brings that 7 back into the spin box.
    mapper.resetDefaults();
    EXPECT_EQ(spin.value(), settings()->defaultValue(Configuration::analysisLines).toInt());
    dialog.reject();
    EXPECT_EQ(settings()->intValue(Configuration::analysisLines), 7);
    mapper.restore();
    EXPECT_EQ(spin.value(), 7);
}

TEST_F(MapperTest, StoredSizesAndNamelessMappers)
{
    // A stored 0 × 0 is not "nothing stored": the dialog's own size is refitted instead.
    settings()->setLocalValue(QStringLiteral("Geometry/Sized"), QSize(0, 0));
    QDialog dialog;
    dialog.resize(250, 150);
    ConfigurationMapper sized(QStringLiteral("Sized"), &dialog);
    EXPECT_EQ(dialog.size(), QSize(250, 150));

    // The constructor alone applies a stored size; no restore() call is needed for it.
    settings()->setLocalValue(QStringLiteral("Geometry/Other"), QSize(333, 222));
    QDialog other;
    ConfigurationMapper restored(QStringLiteral("Other"), &other);
    EXPECT_EQ(other.size(), QSize(333, 222));

    // Without a name and a parent there is no geometry key, and saveParentSize() has to return
    // without a dialog to measure.
    ConfigurationMapper nameless;
    EXPECT_TRUE(nameless.geometryKey().isEmpty());
    nameless.saveParentSize();
    EXPECT_EQ(nameless.parentWidget(), nullptr);
}
