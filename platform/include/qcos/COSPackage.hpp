// Packages of the class-object system and the package infos that fill them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <qcos/COSValue.hpp>
#include <qcos/HostAllocated.hpp>

namespace qcos {

class COSClassInfo;
class COSPackage;

// Describes a package to the class-object system. The system owns it once added and calls its
// initialise hook once, at once, with the package.
class COSPackageInfo : public HostAllocated {
public:
    virtual ~COSPackageInfo() = default;
    // The name within the parent package ("system" for "quarn.system").
    virtual const char* getName() const = 0;
    virtual void initialize(COSPackage* package) = 0;
};

class COSPackage {
public:
    // The package of that dotted name, or null when absent.
    static COSPackage* getPackage(const COSNameID& name);
    // Adds a top-level package info (owned by the system from then on) and initialises it with
    // its package. A package of that name that exists already is reused: the new info is kept
    // beside the earlier ones and initialises the existing package.
    static void addPackage(COSPackageInfo* info);
    // Creates (or finds) the package of that dotted name and its parents, with no package info.
    static COSPackage* ensurePackage(const std::string& dottedName);

    // Adds a sub-package info (owned by the system) and initialises it with the sub-package,
    // which is created when absent.
    void addSubPackageInfo(COSPackageInfo* info);
    // Adds a class info (owned by the system). The class is defined on first use. A second
    // info for a class name that is already registered is refused with a host error (and freed).
    void addClassInfo(COSClassInfo* info);

    const std::string& getName() const { return name_; }
    COSPackage* getParent() const { return parent_; }
    // Class infos in the order of addition.
    const std::vector<COSClassInfo*>& getClassInfos() const { return classInfos_; }
    std::vector<std::string> getClassNames() const;
    const std::vector<COSPackage*>& getSubPackages() const { return subs_; }
    std::size_t getPackageInfoCount() const { return infos_.size(); }

    explicit COSPackage(std::string name, COSPackage* parent)
        : name_(std::move(name)), parent_(parent) {}
    ~COSPackage();

private:
    std::string name_;
    COSPackage* parent_;
    std::vector<COSPackage*> subs_;
    std::vector<COSClassInfo*> classInfos_;
    std::vector<std::unique_ptr<COSPackageInfo>> infos_;
};

} // namespace qcos
