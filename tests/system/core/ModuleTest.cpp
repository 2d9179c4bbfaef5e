// Module start-up and shut-down: registration paths, order of classes, feature flags, data types.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSPackage.hpp>
#include <soqcos/Module.hpp>

#include "core/DataTypes.hpp"

namespace {

// The tests compare these lists as whole vectors, so the order counts as well as the names.
const std::vector<std::string> kSystemClasses = {
    "quarn.system.SystemImpl", "quarn.system.SystemInterface", "quarn.system.SysObjCustomMetaClass",
    "quarn.system.CustomMetaProp", "quarn.system.SystemAttributes"};
const std::vector<std::string> kMixinClasses = {
    "quarn.system.mixin.NondirectCore", "quarn.system.mixin.PropagatesCore",
    "quarn.system.mixin.SampleTimeInternalCore", "quarn.system.mixin.SampleTimeCore"};

// A missing package gives a marker entry, so that it cannot be mistaken for a package that exists
// and has no classes.
std::vector<std::string> classNamesOf(const char* package) {
    qcos::COSPackage* p = qcos::COSPackage::getPackage(qcos::COSNameID(package));
    return p != nullptr ? p->getClassNames() : std::vector<std::string>{"<no package>"};
}

// Reduces each flag to its name and default value, in the order of the host's list, so that one
// comparison finds missing, repeated, reordered and changed flags.
std::vector<std::pair<std::string, int>> features() {
    std::vector<std::pair<std::string, int>> out;
    for (const host::Feature& f : host::registeredFeatures()) {
        out.emplace_back(f.name, f.defaultValue);
    }
    return out;
}

const std::vector<std::pair<std::string, int>> kFeatures = {
    {"SystemObjectsMultirate", 0},
    {"SystemObjectsPropagatesExemption", 1},
    {"SystemObjectsCompatibilityException", 1},
    {"SystemObjectsCodeGenPrettyPrintEnable", 0},
    {"SystemObjectsBus", 1},
    {"SystemObjectsCloneCodegen", 1}};

// In a start-up child: report a failed expectation and leave with a non-zero code.
void require(bool ok, const char* what) {
    // The checks run in a child process, where a failed gtest expectation would not reach the
    // parent. The exit code does, and the text on the error stream says which check failed.
    if (!ok) {
        std::cerr << "failed: " << what << std::endl;
        std::exit(1);
    }
}

// The state after a completed start, whichever path it took: comparing full lists shows in one
// step that nothing is missing and nothing was added twice.
void requireRegisteredOnce() {
    require(classNamesOf("quarn.system") == kSystemClasses, "system classes in order");
    require(classNamesOf("quarn.system.mixin") == kMixinClasses, "mixin classes in order");
    require(features() == kFeatures, "six feature flags once, in order");
    require(qcos::COSTypeRepository::getType("PositiveInteger") != nullptr, "PositiveInteger");
    require(qcos::COSTypeRepository::getType("NonnegativeInteger") != nullptr,
            "NonnegativeInteger");
}

// Zero stands both for a quarn package without package infos and for no quarn package at all.
std::size_t quarnPackageInfos() {
    qcos::COSPackage* quarn = qcos::COSPackage::getPackage(qcos::COSNameID("quarn"));
    return quarn != nullptr ? quarn->getPackageInfoCount() : 0;
}

class ModuleStartUp : public ::testing::Test {
protected:
    // In this style the child runs the test binary anew up to the death test instead of going on
    // from a fork, so it does not inherit the module state left by earlier tests in the parent.
    // Each start-up case depends on that.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ModuleStartUp, BothPackagesPresentRegistersDirectly) {
    // The statement has to end the process itself: coming to its end without an exit counts as a
    // failure, hence the exit call as its last step. The empty pattern accepts whatever is on the
    // error stream.
    EXPECT_EXIT(
        {
            host::initialize();
            QNInitialize_systemobject_qcos();
            requireRegisteredOnce();
            require(quarnPackageInfos() == 0, "no package info added on the direct path");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// One missing package is enough to leave the direct path. The host still makes quarn.system, yet
// the start adds a package info to quarn, and the registered classes come out the same.
TEST_F(ModuleStartUp, MissingMixinPackageAddsPackageInfo) {
    EXPECT_EXIT(
        {
            host::initializeWithoutMixinPackage();
            require(qcos::COSPackage::getPackage(qcos::COSNameID("quarn.system")) != nullptr,
                    "the host made quarn.system");
            QNInitialize_systemobject_qcos();
            requireRegisteredOnce();
            require(quarnPackageInfos() == 1, "the quarn package info was added");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The same outcome as with only the mixin package missing: one package info on quarn, not one for
// each package that is absent.
TEST_F(ModuleStartUp, MissingSystemPackageAddsPackageInfo) {
    EXPECT_EXIT(
        {
            host::initializeWithoutSystemPackage();
            QNInitialize_systemobject_qcos();
            requireRegisteredOnce();
            require(quarnPackageInfos() == 1, "the quarn package info was added");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Uses the path that adds a package info, since a repeated start could show there as a count of 2.
// The unchanged type pointer shows that the data types are not created again.
TEST_F(ModuleStartUp, StartingTwiceRegistersOnce) {
    EXPECT_EXIT(
        {
            host::initializeWithoutSystemPackage();
            QNInitialize_systemobject_qcos();
            qcos::COSDataType* type = qcos::COSTypeRepository::getType("PositiveInteger");
            QNInitialize_systemobject_qcos();
            requireRegisteredOnce();
            require(quarnPackageInfos() == 1, "one package info");
            require(qcos::COSTypeRepository::getType("PositiveInteger") == type, "same type");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Stopping takes away the data types and their conversions, and leaves classes and flags in place.
// The second stop finds nothing to remove and must pass. The start after it does nothing, so the
// types stay away for the rest of the process.
TEST_F(ModuleStartUp, StoppingRemovesOnlyTheDataTypesOnce) {
    EXPECT_EXIT(
        {
            host::initialize();
            QNInitialize_systemobject_qcos();
            QNTerminate_systemobject_qcos();
            for (const char* name : {"PositiveInteger", "NonnegativeInteger"}) {
                require(qcos::COSTypeRepository::getType(name) == nullptr, "type removed");
                // The conversion from any is looked up apart from the type, since it is a separate
                // entry in the repository and would otherwise outlast the type.
                require(qcos::COSTypeRepository::getConversion("any", name) == nullptr,
                        "conversion removed");
            }
            require(classNamesOf("quarn.system") == kSystemClasses, "classes stay");
            require(classNamesOf("quarn.system.mixin") == kMixinClasses, "mixins stay");
            require(features() == kFeatures, "features stay");
            QNTerminate_systemobject_qcos();
            // A start after a completed start does nothing, even after a stop.
            QNInitialize_systemobject_qcos();
            require(qcos::COSTypeRepository::getType("PositiveInteger") == nullptr,
                    "no second start");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Takes the name of one of the library's classes, so that adding the library's own class info
// of that name fails.
class SquatterCI final : public qcos::COSClassInfo {
public:
    // The pointer is stored and the text is not copied, so the name must live as long as the
    // object; the tests pass string literals.
    explicit SquatterCI(const char* name) : name_(name) {}
    const char* getName() const override { return name_; }
    // Only the name matters for the clash, so the class defines no members and keeps no instance
    // data.
    void defineClass(qcos::COSClass*, const qcos::COSClient*) override {}
    void* createInstanceData(qcos::COSInterface*) override { return nullptr; }
    void destroyInstanceData(qcos::COSInterface*, void*) override {}

private:
    const char* name_;
};

// The duplicate-class error of a start, or "" when the start succeeded.
std::string startFailure() {
    // An exception without a message ID is not caught here and passes on to the caller, so it
    // cannot be taken for a successful start.
    try {
        QNInitialize_systemobject_qcos();
    } catch (const foundation::core::except::IMsgIDException& e) {
        const resource_core::BaseMsgID& msg = e.getMessageID();
        // The pointer form of get gives null when the argument holds another type, and the size is
        // checked before the element is read. A message of another shape is then reported by its
        // ID alone.
        const auto* name =
            msg.arguments.size() == 1 ? vqboost::get<std::string>(&msg.arguments[0]) : nullptr;
        return msg.id() + (name != nullptr ? " " + *name : std::string());
    }
    return "";
}

// The squatter takes the first mixin name, so the start fails between the feature flags and the
// data types. What was registered before that point stays, and the retry has to skip it and fail
// at the same place with the same error.
TEST_F(ModuleStartUp, StartThatFailsPartWayRunsAgainWithoutRepeatingDoneRegistrations) {
    EXPECT_EXIT(
        {
            host::initialize();
            qcos::COSPackage* mixin =
                qcos::COSPackage::getPackage(qcos::COSNameID("quarn.system.mixin"));
            require(mixin != nullptr, "the host made quarn.system.mixin");
            mixin->addClassInfo(new SquatterCI("NondirectCore"));
            const std::string expected =
                "quarnhost:cos:duplicateClass quarn.system.mixin.NondirectCore";
            require(startFailure() == expected, "the mixin registration fails");
            require(classNamesOf("quarn.system") == kSystemClasses, "system classes registered");
            require(features() == kFeatures, "feature flags registered");
            require(qcos::COSTypeRepository::getType("PositiveInteger") == nullptr,
                    "no data types after the failed step");
            // Not initialised: the next start runs again; the system classes and the feature
            // flags are not added twice (a second SystemImpl would fail as a duplicate first).
            require(startFailure() == expected, "the second start fails at the same step");
            require(classNamesOf("quarn.system") == kSystemClasses, "system classes once");
            require(features() == kFeatures, "feature flags once");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A type under one of the library's type names whose second reference (the first after the
// repository's own) fails: replacing it fails the data-type step of a start, after every class
// is registered.
class RefusingType final : public soqcos::SysObjDataType {
public:
    explicit RefusingType(const char* name) : SysObjDataType(name) {}
    qcos::COSValue getDefaultValue() override { return {}; }
    bool validate(qcos::COSValue, bool) const override { return true; }
    void getReference() override {
        // The counter goes up before the test, so only the second call throws. The third, made
        // when the start is retried, goes through. The throw comes before the base call, so the
        // refused reference is not counted there.
        if (++references_ == 2) {
            throw foundation::core::except::InternalError("the type cannot be replaced now");
        }
        SysObjDataType::getReference();
    }

private:
    int references_ = 0;
};

// Here the failure comes in the last step, after classes and flags. The retry has to finish the
// data types without adding a class or flag again, and only then does a further start do nothing.
TEST_F(ModuleStartUp, StartThatFailsAfterTheMixinClassesRegistersNothingTwiceWhenRetried) {
    EXPECT_EXIT(
        {
            host::initialize();
            auto* refusing = new RefusingType("NonnegativeInteger");
            qcos::COSTypeRepository::addGlobalType(refusing); // the repository owns it
            bool failed = false;
            try {
                // This first start replaces the refusing type and so takes the reference that
                // throws.
                QNInitialize_systemobject_qcos();
            } catch (const foundation::core::except::InternalError&) {
                // Only InternalError is caught. Another exception would leave the statement, and
                // the child would not end with code 0.
                failed = true;
            }
            require(failed, "the data-type step fails");
            require(classNamesOf("quarn.system.mixin") == kMixinClasses, "mixins registered");
            QNInitialize_systemobject_qcos();
            requireRegisteredOnce();
            require(quarnPackageInfos() == 0, "no package info on the direct path");
            require(qcos::COSTypeRepository::getType("NonnegativeInteger") != refusing,
                    "the library's type replaced the other one");
            qcos::COSDataType* type = qcos::COSTypeRepository::getType("PositiveInteger");
            QNInitialize_systemobject_qcos();
            require(qcos::COSTypeRepository::getType("PositiveInteger") == type,
                    "a completed start is not repeated");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Fixes the lower end of the order: the flags come after the last system class. The test with the
// mixin squatter fixes the upper end, as the flags are there although the first mixin class fails.
TEST_F(ModuleStartUp, FeatureFlagsFollowTheFiveSystemClassInfos) {
    EXPECT_EXIT(
        {
            host::initialize();
            qcos::COSPackage* system =
                qcos::COSPackage::getPackage(qcos::COSNameID("quarn.system"));
            require(system != nullptr, "the host made quarn.system");
            // The fifth system class info cannot be added: the start fails before the flags.
            system->addClassInfo(new SquatterCI("SystemAttributes"));
            require(startFailure() == "quarnhost:cos:duplicateClass quarn.system.SystemAttributes",
                    "the fifth system class info fails");
            require(features().empty(), "no feature flag before all five class infos are added");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The test does not start the module itself, so it relies on a start made in this process before
// the tests run.
TEST(Module, RegisteredClassesAndFeaturesInThisProcess) {
    EXPECT_EQ(classNamesOf("quarn.system"), kSystemClasses);
    EXPECT_EQ(classNamesOf("quarn.system.mixin"), kMixinClasses);
    EXPECT_EQ(features(), kFeatures);
}

TEST(Module, ExportedTextsAndDescriptor) {
    EXPECT_STREQ(systemobject_qcos_relative_path, "bin\\win64\\systemobject_qcos.dll");
    const std::string date = systemobject_qcos_build_date;
    // "Mmm d yyyy": single blanks, no leading zero or blank in the day.
    ASSERT_GE(date.size(), 10u) << date;
    // Two blanks in a row would be the padding that the standard date macro puts before a day
    // below 10.
    EXPECT_EQ(date.find("  "), std::string::npos) << date;
    EXPECT_EQ(date[3], ' ') << date;
    // Position 4 is the first character of the day, after three letters and a blank. The shortest
    // text, with a day of one digit, has 3 + 1 + 1 + 1 + 4 = 10 characters, the minimum checked
    // above.
    EXPECT_NE(date[4], '0') << date;
    // Nothing but digits and dots may occur, so a suffix or a placeholder that was not filled in
    // fails here.
    EXPECT_EQ(std::string(systemobject_qcos_version).find_first_not_of("0123456789."),
              std::string::npos);

    const soqcos::FunctionTableDescriptor* d = QueryQNFcnTable_systemobject_qcos();
    ASSERT_NE(d, nullptr);
    // Repeated queries must give the same address, so a host may keep the pointer.
    EXPECT_EQ(d, QueryQNFcnTable_systemobject_qcos());
    ASSERT_NE(d->functionTable, nullptr);
    // The first entry is already the null that ends the table, so a reader that walks up to null
    // stops at once.
    EXPECT_EQ(d->functionTable[0], nullptr) << "the table holds no entries";
    EXPECT_EQ(d->reserved, 0);
    // The lower bound catches a build time that was left at zero or given in a unit larger than
    // seconds; the upper bound below catches smaller units such as milliseconds.
    EXPECT_GT(d->buildTime, 1600000000) << "seconds since 1970";
    EXPECT_LE(d->buildTime, static_cast<std::int64_t>(std::time(nullptr))) << "not in the future";
    ASSERT_NE(d->moduleIdentifier, nullptr);
    const std::string id = d->moduleIdentifier;
    EXPECT_EQ(id.size(), 36u);
    // The layout is that of a UUID with underscores for hyphens: groups of 8, 4, 4, 4 and 12
    // characters with separators at 8, 13, 18 and 23, which makes 32 + 4 = 36.
    for (std::size_t pos : {8u, 13u, 18u, 23u}) {
        EXPECT_EQ(id[pos], '_') << id;
    }
}

// The exported build date is the UTC calendar date of the descriptor's build time, both taken
// from one UTC reading when the build was configured.
TEST(Module, BuildDateIsTheUtcDateOfTheBuildTime) {
    const std::time_t buildTime =
        static_cast<std::time_t>(QueryQNFcnTable_systemobject_qcos()->buildTime);
    std::tm utc{};
    // The UTC conversion keeps the result independent of the time zone of the machine that runs
    // the test. Local time could give the neighbouring day.
    ASSERT_NE(gmtime_r(&buildTime, &utc), nullptr);
    // The names are fixed because strftime would give month names in the current locale.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0 and so indexes the table directly, while tm_year counts from 1900: 121
    // gives 2021. to_string writes the day without padding, as the exported text requires.
    const std::string expected = std::string(kMonths[utc.tm_mon]) + " " +
                                 std::to_string(utc.tm_mday) + " " +
                                 std::to_string(utc.tm_year + 1900);
    EXPECT_EQ(std::string(systemobject_qcos_build_date), expected) << "build time " << buildTime;
}

} // namespace
