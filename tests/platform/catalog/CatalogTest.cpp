// Tests of the message catalog: positional typed arguments, text coverage of the library's keys,
// unknown keys and the UTF-16 conversions.
#include <fl/i18n/MessageCatalog.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace {

using fl::i18n::MessageCatalog;
using fl::i18n::VqLocale;
using resource_core::BaseMsgID;
using resource_core::MessageArgument;

struct CatalogKey {
    const char* catalog;
    const char* key;
};

// The keys the library raises or fetches, per catalog.
const std::vector<CatalogKey>& libraryKeys() {
    static const std::vector<CatalogKey> keys = {
        // QUARN:system (135 keys)
        {"QUARN:system", "AllPropertiesText"},
        {"QUARN:system", "BadPropertyGroup"},
        {"QUARN:system", "DimsConstraintNotSameAsPreCompSize"},
        {"QUARN:system", "DimsConstraintNotSubMultOfPreCompSize"},
        {"QUARN:system", "DirectFeedthroughNotLogical"},
        {"QUARN:system", "DirectFeedthroughUnknown"},
        {"QUARN:system", "FooterTextNoArrayName"},
        {"QUARN:system", "FooterTextWithArrayName"},
        {"QUARN:system", "InvalidDefaultValue"},
        {"QUARN:system", "InvalidLinkedProperty"},
        {"QUARN:system", "InvalidStringSetChange"},
        {"QUARN:system", "IsChangedPropertyExpectedText"},
        {"QUARN:system", "SourceSetControlProperyNotString"},
        {"QUARN:system", "WithNoPropertiesText"},
        {"QUARN:system", "WithPropertiesText"},
        {"QUARN:system", "accelModeUnsupported"},
        {"QUARN:system", "attributeMismatch"},
        {"QUARN:system", "badDimensionConstraintClass"},
        {"QUARN:system", "badSampleTimeClass"},
        {"QUARN:system", "badSampleTimeTypeForSetNumTicksCall"},
        {"QUARN:system", "cannotCallNargInOutFromGNIIorGNOI"},
        {"QUARN:system", "cannotInheritFromBothClasses"},
        {"QUARN:system", "cannotSetDisabledSourceSetPairedProperty"},
        {"QUARN:system", "cannotSetNonDefInputSourceSetPairedProperty"},
        {"QUARN:system", "cannotSetNonDefMethodSourceSetPairedProperty"},
        {"QUARN:system", "cloneFailed"},
        {"QUARN:system", "cloneImplReturnedBadClass"},
        {"QUARN:system", "codeGenNotInstalled"},
        {"QUARN:system", "codeGenSourceSetOnlySupportNumeric"},
        {"QUARN:system", "currentTimeNotSetInLockedObject"},
        {"QUARN:system", "customGetRecursionGuard"},
        {"QUARN:system", "getContinuousStateInvalid"},
        {"QUARN:system", "getDataRateNeedsSetup"},
        {"QUARN:system", "getDiscreteStateInvalid"},
        {"QUARN:system", "globalAddedInDebug"},
        {"QUARN:system", "globalChangedCplxVsReal"},
        {"QUARN:system", "globalChangedRealVsCplx"},
        {"QUARN:system", "globalDimsChanged"},
        {"QUARN:system", "globalFieldNamesChanged"},
        {"QUARN:system", "globalMissingInDebug"},
        {"QUARN:system", "globalNotGlobalVar"},
        {"QUARN:system", "globalNumDimsChanged"},
        {"QUARN:system", "globalNumberOfFieldsChanged"},
        {"QUARN:system", "globalTypeChangedDetailed"},
        {"QUARN:system", "globalTypeChangedSummary"},
        {"QUARN:system", "helpCommandLineForIsLocked"},
        {"QUARN:system", "helpCommandLineForRelease"},
        {"QUARN:system", "helpCommandLineForReset"},
        {"QUARN:system", "incorrectDirectFeedthroughArguments"},
        {"QUARN:system", "incorrectDirectFeedthroughOutputs"},
        {"QUARN:system", "inputMustBePosIntValuedScalar"},
        {"QUARN:system", "invalidArgGet"},
        {"QUARN:system", "invalidArgSet"},
        {"QUARN:system", "invalidCallToRelease"},
        {"QUARN:system", "invalidCondExecSemantics"},
        {"QUARN:system", "invalidConstSampleTimeProp"},
        {"QUARN:system", "invalidDiscStateComplexity"},
        {"QUARN:system", "invalidDiscStateDataType"},
        {"QUARN:system", "invalidGetSampleTime"},
        {"QUARN:system", "invalidGlobalNamesStringInfer"},
        {"QUARN:system", "invalidIdxInput"},
        {"QUARN:system", "invalidImplMethodNumArgs"},
        {"QUARN:system", "invalidImplMethodNumInArgs"},
        {"QUARN:system", "invalidImplMethodNumOutArgs"},
        {"QUARN:system", "invalidImpulseResponseLength"},
        {"QUARN:system", "invalidLogicalReturn"},
        {"QUARN:system", "invalidOutputComplexity"},
        {"QUARN:system", "invalidOutputDataType"},
        {"QUARN:system", "invalidOutputFixedSize"},
        {"QUARN:system", "invalidOutputSizeNeedsInputSize"},
        {"QUARN:system", "invalidOverrideDataType"},
        {"QUARN:system", "invalidOverrideOfUserMethod"},
        {"QUARN:system", "invalidOverrideOfUserMethodSuggest"},
        {"QUARN:system", "invalidPVPairs"},
        {"QUARN:system", "invalidPropagatorNonzeroInPorts"},
        {"QUARN:system", "invalidPropagatorNumOutRequested"},
        {"QUARN:system", "invalidProperty"},
        {"QUARN:system", "invalidSetConstMethod"},
        {"QUARN:system", "invalidDravonFunctionName"},
        {"QUARN:system", "invalidDravonFunctionNameIsDupicate"},
        {"QUARN:system", "invalidDravonFunctionNameIsKeyword"},
        {"QUARN:system", "invalidDravonFunctionNameMoreThanOneNonUnityDims"},
        {"QUARN:system", "invalidStateName"},
        {"QUARN:system", "invalidStringContents"},
        {"QUARN:system", "invalidTunableModAccess"},
        {"QUARN:system", "invalidTunablePropertiesSpecification"},
        {"QUARN:system", "invalidTunableReadAccess"},
        {"QUARN:system", "lockModeConflictInheritance"},
        {"QUARN:system", "lockModeConflictMethods"},
        {"QUARN:system", "lockModeConflictMethodsNoSub"},
        {"QUARN:system", "logicalDefaultMustBeLogicalScalar"},
        {"QUARN:system", "logicalMustBeLogicalScalar"},
        {"QUARN:system", "maxNumInputsFewerAllowed"},
        {"QUARN:system", "methodNotFound"},
        {"QUARN:system", "missingNondirectMixin"},
        {"QUARN:system", "mustBeLowerBoundedIntInput"},
        {"QUARN:system", "mustNotBeDependent"},
        {"QUARN:system", "mustReturnNonnegativeIntScalar"},
        {"QUARN:system", "mustReturnPositiveIntScalar"},
        {"QUARN:system", "noDiscreteStateSpecOverride"},
        {"QUARN:system", "nonRelevantProperty"},
        {"QUARN:system", "nonZeroOutputsUpdate"},
        {"QUARN:system", "notUnlocked"},
        {"QUARN:system", "numInputsAndOutputsIsZero"},
        {"QUARN:system", "numberInputArgsConstraints"},
        {"QUARN:system", "outOfMemory"},
        {"QUARN:system", "outputImplUndefined"},
        {"QUARN:system", "portIndexForDimsConstraints"},
        {"QUARN:system", "positiveIntDefaultMustBePosIntValuedScalar"},
        {"QUARN:system", "positiveIntMustBePosIntValuedScalar"},
        {"QUARN:system", "propTunableSpecsChanged"},
        {"QUARN:system", "propTunableSpecsChangedSystemBlock"},
        {"QUARN:system", "propertyInvalidSetAccess"},
        {"QUARN:system", "setStateInputNotStruct"},
        {"QUARN:system", "setStateNotLocked"},
        {"QUARN:system", "setupCalledWhenLocked"},
        {"QUARN:system", "sizeMustBeNonnegativeIntScalarCodegen"},
        {"QUARN:system", "sourceSetCntrlPropNotFound"},
        {"QUARN:system", "sourceSetControlPropInvalid"},
        {"QUARN:system", "sourceSetDisallowedAttributes"},
        {"QUARN:system", "sourceSetPairedDisallowedAttributes"},
        {"QUARN:system", "sourceSetPairedMismatch"},
        {"QUARN:system", "stateDiscreteContinuous"},
        {"QUARN:system", "stateInvalidAccess"},
        {"QUARN:system", "stateInvalidProperties"},
        {"QUARN:system", "stateInvalidPublicSet"},
        {"QUARN:system", "stateNonNullDefault"},
        {"QUARN:system", "stepImplUndefined"},
        {"QUARN:system", "toggleAccelModeLocked"},
        {"QUARN:system", "unknownDataType"},
        {"QUARN:system", "unlockedMethodCall"},
        {"QUARN:system", "unsupportedStateValueContinuous"},
        {"QUARN:system", "unsupportedStateValueDiscrete"},
        {"QUARN:system", "updateCalledAfterSpecsChanged"},
        {"QUARN:system", "updateCalledBeforeSetup"},
        // QUARN:system:enumeration (6 keys)
        {"QUARN:system:enumeration", "InvalidActiveMembers"},
        {"QUARN:system:enumeration", "InvalidDefaultEnumerationValue"},
        {"QUARN:system:enumeration", "InvalidEnumerationSet"},
        {"QUARN:system:enumeration", "InvalidPropertiesAffectingVisibility"},
        {"QUARN:system:enumeration", "NeedsBothMethods"},
        {"QUARN:system:enumeration", "UnableToCallEnumerationMethod"},
        // QUARN:string (2 keys)
        {"QUARN:string", "MissingNotSupported"},
        {"QUARN:string", "MustBeStringScalarOrCharacterVector"},
    };
    return keys;
}

// Every row of the catalog's own table.
struct Row {
    std::string catalog;
    std::string key;
    std::string text;
};
const std::vector<Row>& catalogRows() {
    static const std::vector<Row> rows = {
#define MSG(catalog, key, text) {catalog, key, text},
#include "../../../platform/src/catalog/Messages.def"
#undef MSG
    };
    return rows;
}

std::u16string textOf(const MessageArgument& a) {
    struct Visitor : vqboost::static_visitor<std::u16string> {
        std::u16string operator()(std::int64_t v) const {
            return fl::i18n::to_u16(std::to_string(v));
        }
        std::u16string operator()(const std::string& s) const { return fl::i18n::to_u16(s); }
        std::u16string operator()(const std::u16string& s) const { return s; }
    };
    return vqboost::apply_visitor(Visitor(), a);
}

// The expected result: the raw text with each "{i}" replaced by the text of argument i.
std::u16string substitute(std::u16string text, const std::vector<MessageArgument>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string placeholder = u"{" + fl::i18n::to_u16(std::to_string(i)) + u"}";
        const std::u16string value = textOf(args[i]);
        for (std::size_t pos = text.find(placeholder); pos != std::u16string::npos;
             pos = text.find(placeholder, pos + value.size())) {
            text.replace(pos, placeholder.size(), value);
        }
    }
    return text;
}

struct FormatCase {
    const char* what;
    BaseMsgID msg;
};

TEST(MessageCatalog, FillsTypedArgumentsByPositionWithoutNumberFormatting) {
    const std::vector<FormatCase> cases = {
        {"three integers, extremes and zero",
         BaseMsgID("QUARN:system", "DimsConstraintNotSameAsPreCompSize",
                   {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                    std::numeric_limits<std::int64_t>::max()})},
        {"integers that grouping would change",
         BaseMsgID(
             "QUARN:system", "globalDimsChanged",
             {std::string("g"), std::int64_t{2}, std::int64_t{1234567}, std::int64_t{-9876543}})},
        {"narrow UTF-8 text", BaseMsgID("QUARN:system", "invalidProperty",
                                        {std::string("Gr\xC3\xB6\xC3\x9F"
                                                     "e"),
                                         std::string("pkg.My Class")})},
        {"UTF-16 text with a surrogate pair",
         BaseMsgID("QUARN:system:enumeration", "InvalidEnumerationSet",
                   {std::u16string(u"caf\u00e9 \U0001F600"), std::string("Mode"),
                    std::string("pkg.C"), std::u16string(u"a, b")})},
        {"empty texts",
         BaseMsgID("QUARN:system", "invalidProperty", {std::string(), std::u16string()})},
        {"placeholders out of argument order",
         BaseMsgID("quarnhost:cos", "invalidArgumentType",
                   {std::string("f"), std::int64_t{3}, std::u16string(u"double")})},
        {"no arguments", BaseMsgID("QUARN:system", "outOfMemory")},
    };
    for (const FormatCase& c : cases) {
        const std::u16string raw = MessageCatalog::raw_text(c.msg.catalog, c.msg.key);
        ASSERT_FALSE(raw.empty()) << c.what;
        const std::u16string text = MessageCatalog::get_message(c.msg, VqLocale::global());
        EXPECT_EQ(text, substitute(raw, c.msg.arguments)) << c.what;
        EXPECT_EQ(text.find(u'{'), std::u16string::npos) << c.what << ": unfilled placeholder";
    }
}

TEST(MessageCatalog, EveryLibraryKeyHasTextThatFormats) {
    std::map<std::string, int> perCatalog;
    for (const CatalogKey& k : libraryKeys()) {
        ++perCatalog[k.catalog];
        EXPECT_TRUE(MessageCatalog::has_message(k.catalog, k.key)) << k.catalog << ":" << k.key;
        // Ten arguments cover every placeholder a text can use.
        BaseMsgID msg(k.catalog, k.key);
        msg.arguments.assign(10, MessageArgument(std::string("x")));
        std::u16string text;
        EXPECT_NO_THROW(text = MessageCatalog::get_message(msg, VqLocale::global()))
            << k.catalog << ":" << k.key;
        EXPECT_FALSE(text.empty()) << k.catalog << ":" << k.key;
        EXPECT_EQ(text.find(u'{'), std::u16string::npos) << k.catalog << ":" << k.key;
    }
    EXPECT_EQ(perCatalog["QUARN:system"], 135);
    EXPECT_EQ(perCatalog["QUARN:system:enumeration"], 6);
    EXPECT_EQ(perCatalog["QUARN:string"], 2);
}

TEST(MessageCatalog, TableHoldsEachKeyOnceAndNoLibraryKeyBeyondTheList) {
    std::set<std::pair<std::string, std::string>> known;
    for (const CatalogKey& k : libraryKeys()) {
        known.emplace(k.catalog, k.key);
    }
    std::set<std::pair<std::string, std::string>> seen;
    for (const Row& row : catalogRows()) {
        EXPECT_TRUE(seen.emplace(row.catalog, row.key).second)
            << "duplicate row " << row.catalog << ":" << row.key;
        EXPECT_FALSE(row.text.empty()) << row.catalog << ":" << row.key;
        if (row.catalog.rfind("QUARN:", 0) == 0) {
            EXPECT_EQ(known.count({row.catalog, row.key}), 1u)
                << "not a library key: " << row.catalog << ":" << row.key;
        } else {
            EXPECT_EQ(row.catalog.rfind("quarnhost", 0), 0u)
                << "host rows use the quarnhost catalogs: " << row.catalog;
        }
    }
}

TEST(MessageCatalog, UnknownKeyOrCatalogIsAHostErrorNamingTheMessage) {
    const std::vector<BaseMsgID> unknown = {
        BaseMsgID("QUARN:system", "noSuchKey", {std::int64_t{1}}),
        BaseMsgID("QUARN:other", "outOfMemory"),
        BaseMsgID("", ""),
    };
    for (const BaseMsgID& msg : unknown) {
        EXPECT_FALSE(MessageCatalog::has_message(msg.catalog, msg.key));
        EXPECT_TRUE(MessageCatalog::raw_text(msg.catalog, msg.key).empty());
        try {
            MessageCatalog::get_message(msg, VqLocale::global());
            ADD_FAILURE() << msg.id() << " gave a text";
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageID().catalog, "quarnhost:catalog");
            EXPECT_EQ(e.getMessageID().key, "unknownMessage");
            ASSERT_EQ(e.getMessageID().arguments.size(), 1u);
            EXPECT_EQ(vqboost::get<std::string>(e.getMessageID().arguments[0]), msg.id());
        }
    }
}

TEST(MessageCatalog, ConvertsBetweenUtf8AndUtf16BothWays) {
    const std::string narrow = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // A, e acute, euro, emoji
    const std::u16string wide = u"A\u00e9\u20ac\U0001F600";
    EXPECT_EQ(fl::i18n::to_u16(narrow), wide);
    EXPECT_EQ(fl::i18n::to_narrow(wide), narrow);
    EXPECT_EQ(fl::i18n::to_narrow(u""), "");
    EXPECT_EQ(fl::i18n::to_u16(""), u"");
}

} // namespace
