#pragma once
// Each component class (and each nested record and asset class) describes its fields and operations once.
// That one description drives loading, validation, template copies, the state dump, scheduled steps by name
// and the UI notifications that level data binds to operations.
#include "platform/math.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kestrin {

class Component;
class GameObject;
class Transform;
template <typename T> class Ref;
template <typename T> class Asset;

enum class TypeKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Enum,
    ObjectRef,
    TransformRef,
    ComponentRef,
    Asset,
    List,
    Record,
    Binding
};

struct TypeInfo;

struct FieldDesc {
    std::string name;
    const TypeInfo* type = nullptr;
    void* (*access)(void* owner) = nullptr; // owner is the exact described class
    const void* Get(const void* owner) const { return access(const_cast<void*>(owner)); }
    // A text naming a file under content/ (an image, a mesh): checked at load like an asset reference.
    bool file = false;
};

struct EnumEntry {
    const char* name;
    int value;
};
using EnumTable = std::vector<EnumEntry>;
template <typename E> const EnumTable& EnumTableOf(); // specialised by KESTRIN_ENUM

struct TypeInfo {
    TypeKind kind = TypeKind::Int;
    std::string name;
    void (*copy)(void* dst, const void* src) = nullptr;
    // A fresh value of the type, its default: a scratch copy to read a value into before it replaces a live
    // one.
    std::shared_ptr<void> (*make)() = nullptr;
    // Enum
    const EnumTable* enumerators = nullptr;
    int (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, int) = nullptr;
    // List
    const TypeInfo* element = nullptr;
    std::size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, std::size_t) = nullptr;
    void* (*listAt)(void*, std::size_t) = nullptr;
    // Record
    const std::vector<FieldDesc>* fields = nullptr;
    // ObjectRef, TransformRef
    GameObject* (*getObject)(const void*) = nullptr;
    void (*setObject)(void*, GameObject*) = nullptr;
    // ComponentRef: the class the reference needs, "" for any component
    std::function<std::string()> componentClass;
    Component* (*getComponent)(const void*) = nullptr;
    bool (*setComponent)(void*, Component*) = nullptr; // false when the component is of the wrong class
    // Asset
    std::string assetKind;
    const std::string* (*getAssetPath)(const void*) = nullptr;
    bool (*setAsset)(void*, std::shared_ptr<void>, const std::string& path) = nullptr;
};

// Operation argument passed by scheduled steps and UI notifications.
struct OpArg {
    enum class Kind { None, Text, Int, Float, Bool } kind = Kind::None;
    std::string text;
    int i = 0;
    float f = 0;
    bool b = false;
};

struct OpDesc {
    std::string name;
    OpArg::Kind param = OpArg::Kind::None; // what the operation takes
    void (*call)(void* self, const OpArg&) = nullptr;
};

struct ClassDesc {
    std::string name;
    std::string base; // described base class, "" if none
    std::vector<FieldDesc> fields;
    std::vector<OpDesc> ops;
    std::unique_ptr<Component> (*create)() = nullptr; // null for abstract or record classes
    void* (*self)(Component*) = nullptr;              // Component* to the described class
    const OpDesc* FindOp(std::string_view n) const;
    const FieldDesc* FindField(std::string_view n) const;
};

// Registry of component classes by name.
class ComponentRegistry {
  public:
    static ComponentRegistry& Get();
    void Register(const ClassDesc& desc);
    const ClassDesc* Find(std::string_view name) const;
    std::vector<const ClassDesc*> All() const;

  private:
    std::vector<const ClassDesc*> classes_;
};

// Asset kinds: loaders by kind name, from a path under the content folder.
class AssetRegistry {
  public:
    using Loader = std::function<std::shared_ptr<void>(const std::string& path, std::string* error)>;
    static AssetRegistry& Get();
    void RegisterKind(const std::string& kind, Loader loader);
    // Cached per (kind, path); error is set and null returned when the asset cannot be had. A loader may
    // also return an asset with error set: the asset stands in (a silent clip for a damaged sound file) and
    // error is a warning, given again with the cached asset to every caller, so each field that names it is
    // told.
    std::shared_ptr<void> Load(const std::string& kind, const std::string& path, std::string* error);
    void ClearCache();

  private:
    struct Kind {
        std::string name;
        Loader loader;
    };
    struct Cached {
        std::shared_ptr<void> asset;
        std::string warning;
    };
    std::vector<Kind> kinds_;
    std::unordered_map<std::string, Cached> cache_;
};

// ---- Type descriptions of value types --------------------------------------------------------------

template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };
template <typename T> struct IsRef : std::false_type {};
template <typename T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <typename T> struct IsAsset : std::false_type {};
template <typename T> struct IsAsset<Asset<T>> : std::true_type { using Target = T; };
template <typename T>
concept DescribedRecord = requires {
    T::StaticRecord();
};

template <typename T> const TypeInfo& TypeOf();

namespace detail {
template <typename T> void CopyValue(void* d, const void* s) {
    *static_cast<T*>(d) = *static_cast<const T*>(s);
}
template <typename T> TypeInfo Basic(TypeKind k, const char* n) {
    TypeInfo t;
    t.kind = k;
    t.name = n;
    t.copy = &CopyValue<T>;
    t.make = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    return t;
}
template <typename T> TypeInfo MakeInfo();
} // namespace detail

template <typename T> const TypeInfo& TypeOf() {
    static const TypeInfo info = detail::MakeInfo<T>();
    return info;
}

// ---- Builders for class descriptions --------------------------------------------------------------

template <auto Member> struct MemberAccess;
template <typename C, typename M, M C::*Member> struct MemberAccess<Member> {
    using Class = C;
    using Type = M;
    static void* Access(void* owner) { return &(static_cast<C*>(owner)->*Member); }
};

template <auto Member> FieldDesc MakeField(const char* name) {
    using A = MemberAccess<Member>;
    FieldDesc f;
    f.name = name;
    f.type = &TypeOf<typename A::Type>();
    f.access = &A::Access;
    return f;
}

template <auto Member> FieldDesc MakeFileField(const char* name) {
    FieldDesc f = MakeField<Member>(name);
    f.file = true;
    return f;
}

template <auto Fn> struct OpAccess;
template <typename C, void (C::*Fn)()> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::None, [](void* s, const OpArg&) { (static_cast<C*>(s)->*Fn)(); }};
    }
};
template <typename C, void (C::*Fn)(std::string)> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::Text, [](void* s, const OpArg& a) { (static_cast<C*>(s)->*Fn)(a.text); }};
    }
};
template <typename C, void (C::*Fn)(const std::string&)> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::Text, [](void* s, const OpArg& a) { (static_cast<C*>(s)->*Fn)(a.text); }};
    }
};
template <typename C, void (C::*Fn)(int)> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::Int, [](void* s, const OpArg& a) { (static_cast<C*>(s)->*Fn)(a.i); }};
    }
};
template <typename C, void (C::*Fn)(float)> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::Float, [](void* s, const OpArg& a) { (static_cast<C*>(s)->*Fn)(a.f); }};
    }
};
template <typename C, void (C::*Fn)(bool)> struct OpAccess<Fn> {
    static OpDesc Make(const char* name) {
        return {name, OpArg::Kind::Bool, [](void* s, const OpArg& a) { (static_cast<C*>(s)->*Fn)(a.b); }};
    }
};
template <auto Fn> OpDesc MakeOp(const char* name) { return OpAccess<Fn>::Make(name); }

const ClassDesc& RegisterClassDesc(ClassDesc desc);

template <typename C> auto CreatorOf() -> std::unique_ptr<Component> (*)() {
    if constexpr (std::is_abstract_v<C>)
        return nullptr;
    else
        return []() -> std::unique_ptr<Component> { return std::make_unique<C>(); };
}

} // namespace kestrin

// Inside a component class body: declares its description.
#define KESTRIN_COMPONENT(Class)                                                                             \
  public:                                                                                                    \
    static const ::kestrin::ClassDesc& StaticDesc();                                                         \
    const ::kestrin::ClassDesc& Desc() const override { return StaticDesc(); }                               \
    static constexpr const char* kClassName = #Class;

// Inside a nested plain record or an asset class body.
#define KESTRIN_RECORD(Class)                                                                                \
  public:                                                                                                    \
    static const std::vector<::kestrin::FieldDesc>& StaticRecord();                                          \
    static constexpr const char* kClassName = #Class;

#define KESTRIN_FIELD(Class, member) ::kestrin::MakeField<&Class::member>(#member)
// A text field that names a file under content/; a value without a file extension is a built-in name.
#define KESTRIN_FILE_FIELD(Class, member) ::kestrin::MakeFileField<&Class::member>(#member)
#define KESTRIN_OP(Class, op) ::kestrin::MakeOp<&Class::op>(#op)

// In the class's source file, for a class whose base adds no described fields (the base name may be given
// for operation lookup, or ""). The lists are parenthesised braces. Example:
//   KESTRIN_DESCRIBE(Foo, "", ({KESTRIN_FIELD(Foo, speed), KESTRIN_FIELD(Foo, target)}), ({KESTRIN_OP(Foo,
//   Shot)}))
#define KESTRIN_DESCRIBE(Class, BaseName, FieldList, OpList)                                                 \
    const ::kestrin::ClassDesc& Class::StaticDesc() {                                                        \
        static const ::kestrin::ClassDesc& d = ::kestrin::RegisterClassDesc([] {                             \
            ::kestrin::ClassDesc c;                                                                          \
            c.name = #Class;                                                                                 \
            c.base = BaseName;                                                                               \
            c.fields = std::vector<::kestrin::FieldDesc> FieldList;                                          \
            c.ops = std::vector<::kestrin::OpDesc> OpList;                                                   \
            c.self = [](::kestrin::Component* p) -> void* { return static_cast<Class*>(p); };                \
            c.create = ::kestrin::CreatorOf<Class>();                                                        \
            return c;                                                                                        \
        }());                                                                                                \
        return d;                                                                                            \
    }

// A class described on top of its described base: the base's fields come first, found through the base's own
// description, so no list repeats them; operations not found on the class are looked up on the base. Example:
//   KESTRIN_DESCRIBE_DERIVED(BoxCollider, Collider, ({KESTRIN_FIELD(BoxCollider, size)}), ({}))
#define KESTRIN_DESCRIBE_DERIVED(Class, Base, FieldList, OpList)                                             \
    static_assert(std::is_base_of_v<Base, Class>, #Class " is not derived from " #Base);                     \
    const ::kestrin::ClassDesc& Class::StaticDesc() {                                                        \
        static const ::kestrin::ClassDesc& d = ::kestrin::RegisterClassDesc([] {                             \
            ::kestrin::ClassDesc c;                                                                          \
            c.name = #Class;                                                                                 \
            c.base = #Base;                                                                                  \
            c.fields = Base::StaticDesc().fields;                                                            \
            for (auto& f : std::vector<::kestrin::FieldDesc> FieldList)                                      \
                c.fields.push_back(f);                                                                       \
            c.ops = std::vector<::kestrin::OpDesc> OpList;                                                   \
            c.self = [](::kestrin::Component* p) -> void* { return static_cast<Class*>(p); };                \
            c.create = ::kestrin::CreatorOf<Class>();                                                        \
            return c;                                                                                        \
        }());                                                                                                \
        return d;                                                                                            \
    }

#define KESTRIN_DESCRIBE_RECORD(Class, FieldList)                                                            \
    const std::vector<::kestrin::FieldDesc>& Class::StaticRecord() {                                         \
        static const std::vector<::kestrin::FieldDesc> f = std::vector<::kestrin::FieldDesc> FieldList;      \
        return f;                                                                                            \
    }

// At namespace kestrin scope: names of an enumeration, for level files and the dump.
#define KESTRIN_ENUM(E, ...)                                                                                 \
    template <> inline const ::kestrin::EnumTable& EnumTableOf<E>() {                                        \
        using enum E;                                                                                        \
        static const ::kestrin::EnumTable t = {KESTRIN_ENUM_EACH(__VA_ARGS__)};                              \
        return t;                                                                                            \
    }

#define KESTRIN_ENUM_ONE(x)                                                                                  \
    ::kestrin::EnumEntry { #x, static_cast < int>(x) }
#define KESTRIN_ENUM_EXPAND(x) x
#define KESTRIN_ENUM_GET(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18,    \
                         _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, N, ...)                 \
    N
#define KESTRIN_ENUM_EACH(...)                                                                               \
    KESTRIN_ENUM_EXPAND(KESTRIN_ENUM_GET(__VA_ARGS__, KE30, KE29, KE28, KE27, KE26, KE25, KE24, KE23, KE22,  \
                                         KE21, KE20, KE19, KE18, KE17, KE16, KE15, KE14, KE13, KE12, KE11,   \
                                         KE10, KE9, KE8, KE7, KE6, KE5, KE4, KE3, KE2, KE1)(__VA_ARGS__))
#define KE1(a) KESTRIN_ENUM_ONE(a)
#define KE2(a, ...) KESTRIN_ENUM_ONE(a), KE1(__VA_ARGS__)
#define KE3(a, ...) KESTRIN_ENUM_ONE(a), KE2(__VA_ARGS__)
#define KE4(a, ...) KESTRIN_ENUM_ONE(a), KE3(__VA_ARGS__)
#define KE5(a, ...) KESTRIN_ENUM_ONE(a), KE4(__VA_ARGS__)
#define KE6(a, ...) KESTRIN_ENUM_ONE(a), KE5(__VA_ARGS__)
#define KE7(a, ...) KESTRIN_ENUM_ONE(a), KE6(__VA_ARGS__)
#define KE8(a, ...) KESTRIN_ENUM_ONE(a), KE7(__VA_ARGS__)
#define KE9(a, ...) KESTRIN_ENUM_ONE(a), KE8(__VA_ARGS__)
#define KE10(a, ...) KESTRIN_ENUM_ONE(a), KE9(__VA_ARGS__)
#define KE11(a, ...) KESTRIN_ENUM_ONE(a), KE10(__VA_ARGS__)
#define KE12(a, ...) KESTRIN_ENUM_ONE(a), KE11(__VA_ARGS__)
#define KE13(a, ...) KESTRIN_ENUM_ONE(a), KE12(__VA_ARGS__)
#define KE14(a, ...) KESTRIN_ENUM_ONE(a), KE13(__VA_ARGS__)
#define KE15(a, ...) KESTRIN_ENUM_ONE(a), KE14(__VA_ARGS__)
#define KE16(a, ...) KESTRIN_ENUM_ONE(a), KE15(__VA_ARGS__)
#define KE17(a, ...) KESTRIN_ENUM_ONE(a), KE16(__VA_ARGS__)
#define KE18(a, ...) KESTRIN_ENUM_ONE(a), KE17(__VA_ARGS__)
#define KE19(a, ...) KESTRIN_ENUM_ONE(a), KE18(__VA_ARGS__)
#define KE20(a, ...) KESTRIN_ENUM_ONE(a), KE19(__VA_ARGS__)
#define KE21(a, ...) KESTRIN_ENUM_ONE(a), KE20(__VA_ARGS__)
#define KE22(a, ...) KESTRIN_ENUM_ONE(a), KE21(__VA_ARGS__)
#define KE23(a, ...) KESTRIN_ENUM_ONE(a), KE22(__VA_ARGS__)
#define KE24(a, ...) KESTRIN_ENUM_ONE(a), KE23(__VA_ARGS__)
#define KE25(a, ...) KESTRIN_ENUM_ONE(a), KE24(__VA_ARGS__)
#define KE26(a, ...) KESTRIN_ENUM_ONE(a), KE25(__VA_ARGS__)
#define KE27(a, ...) KESTRIN_ENUM_ONE(a), KE26(__VA_ARGS__)
#define KE28(a, ...) KESTRIN_ENUM_ONE(a), KE27(__VA_ARGS__)
#define KE29(a, ...) KESTRIN_ENUM_ONE(a), KE28(__VA_ARGS__)
#define KE30(a, ...) KESTRIN_ENUM_ONE(a), KE29(__VA_ARGS__)
