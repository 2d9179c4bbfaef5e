// Source sets: a "<name>Set" property whose default is a "quarn.system.SourceSet" ties the paired
// property <name> to one or two logical control properties. Depending on the control properties
// (read by the host function "quarn.system.internal.getSourceSetInfo"), the paired property takes
// its value from an extra step input, from an author method or from its own storage, or is
// disabled. The class-definition side lives in SourceSetProperties.cpp, the per-object policies,
// the input copy and the saved data in SourceSetPolicies.cpp.
#pragma once

#include <memory>
#include <set>

#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos {

class CommonCI;
class CommonMI;
struct SourceSetPolicyCache;
struct SystemInterfaceMethodRow;

// Plug-in data of a property record: the source-set properties (by name ID, in name-ID order)
// that the property is the paired property of (under kPropertySourceSetPairedKey) or a control
// property of (under kPropertySourceSetControlKey).
struct SourceSetAssociate {
    std::set<qcos::COSNameID> sourceSets;
};

// ---- class definition ----

// Registers every "<name>Set" property of the class being defined whose default is a non-empty
// "quarn.system.SourceSet": checks the source-set, control and paired properties (raising the
// "QUARN:system:sourceSet..." errors), records the associations and switches the paired
// property onto the custom get and set.
void registerSourceSetProperties(const impl::MetaClass& record);

// Adds the meta-property attribute "PropertyPortPolicy" and the queries "isPropertyPortTarget"
// and "isPropertyPortControl" to the custom meta-property being defined.
void addPropertyPortPolicyAttribute(qcos::COSClass* builder);

// Whether the class's record of the property's name holds the paired / control association.
// False when either is null.
bool isSourceSetPairedProperty(const impl::MetaProperty* property,
                               const impl::MetaClass* classRecord);
bool isSourceSetControlProperty(const impl::MetaProperty* property,
                                const impl::MetaClass* classRecord);

// The SystemInterface methods "hasSourceSets" and "getAssociatedSourceSetPropertyName".
CommonMI* createUserHasSourceSetsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetAssociatedSourceSetPropertyNameMI(const CommonCI& owner,
                                                         const SystemInterfaceMethodRow& row);

// ---- policies of one object ----

// Brings the object's source-set policies up to date with its control properties (asks
// "quarn.system.internal.getSourceSetInfo" when the cache is missing or stale) and caches the
// number of parameter inputs in the SysObj. Does nothing for an object whose class has no source
// sets. A failed host call raises and leaves the cache stale.
void refreshSourceSetPolicies(impl::Instance& instance);

// Marks the object's source-set policy cache stale (empties it), unless a load is restoring the
// lock status.
void invalidateSourceSetPolicyCache(impl::Instance& instance);

// Rebuilds the policy cache from the host's source-set info struct. Every field is checked first:
// malformed data raise an internal error naming the field and leave the cache as it was.
void parseSourceSetInfo(impl::Instance& instance, const qxArray* info);

// Whether a set of the paired property may be stored now (warns when it may not). A paired
// property without a policy is open.
bool canSetPairedProperty(impl::Instance& instance, const impl::MetaProperty& paired);

// The value a read of the paired property gives, in the property's representation (a raw
// scalar for a raw-scalar-typed property), owned by the caller and released as a stored value.
qcos::COSValue getPairedPropertyValue(impl::Instance& instance, const impl::MetaProperty& paired);

// Inside the System block: writes each parameter input of the open input cache into its paired
// property (an ordinary set with the framework as origin) when it differs from the stored value.
void syncInputsToPairedProperties(impl::Instance& instance);

// ---- saved data ----

// The object's policy cache in the layout of the saved field "SourceSet", whether current or not;
// null when the object has no cache.
matrix::unique_array buildSourceSetStruct(impl::Instance& instance);

// Adds the field "SourceSet" (the current policy cache) to the 1x1 struct `saveStruct`; nothing
// when the object has no current cache.
void saveSourceSetData(impl::Instance& instance, qxArray* saveStruct);

// Restores the policy cache from the field "SourceSet" of `savedStruct` (current afterwards), or
// else from the older non-empty field "SourceSetMap" (stale afterwards, so the host is asked
// again). Saved data come from outside: each entry must be well formed and fit the object's
// class (a paired property of it, a kind its source set allows, the method its source set names,
// an input index in range); otherwise "quarnhost:sysobj:invalidSavedData" (the field, what it
// must be) is raised and nothing changes.
void loadSourceSetData(impl::Instance& instance, const qxArray* savedStruct);

// The object's source-set policies as they stood when it was made, to be put back when a load
// that replaced them fails in a later step.
class SourceSetPolicyBackup {
public:
    explicit SourceSetPolicyBackup(impl::Instance& instance);
    ~SourceSetPolicyBackup();
    SourceSetPolicyBackup(const SourceSetPolicyBackup&) = delete;
    SourceSetPolicyBackup& operator=(const SourceSetPolicyBackup&) = delete;

    // Puts the policies back as they were; an object that had no cache has none again.
    void restore();

private:
    impl::Instance& instance_;
    std::unique_ptr<SourceSetPolicyCache> saved_; // null: the object had no cache
};

} // namespace soqcos
