#pragma once
// Class-wide fields that go back to their first value on every load of scene 0, without a reset list that
// someone can forget:
//
//   static inline ClassWide<bool> isBuilding{false};
//
// A class-type value (a vector, a Ref) is the field itself: its members are reached as usual.

#include <type_traits>
#include <utility>
#include <vector>

namespace tb {

class ClassWideBase {
public:
    /// Every class-wide field back to its first value.
    static void ResetAll();

protected:
    ClassWideBase();
    ~ClassWideBase();
    ClassWideBase(const ClassWideBase&) = delete;
    ClassWideBase& operator=(const ClassWideBase&) = delete;
    virtual void Reset() = 0;

private:
    static std::vector<ClassWideBase*>& All();
};

template <class T, bool IsClass = std::is_class_v<T>>
class ClassWide;

/// Scalars: read and written through conversion and assignment.
template <class T>
class ClassWide<T, false> final : public ClassWideBase {
public:
    explicit ClassWide(T initial = T{}) : initial_(initial), value_(initial) {}
    operator T&() { return value_; }
    operator const T&() const { return value_; }
    ClassWide& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    ClassWide& operator=(const ClassWide& o) {
        value_ = o.value_;
        return *this;
    }
    T& get() { return value_; }
    const T& get() const { return value_; }
    /// For pointer fields.
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return value_;
    }

private:
    void Reset() override { value_ = initial_; }
    T initial_;
    T value_;
};

/// Class types: the field is the value itself.
template <class T>
class ClassWide<T, true> final : public T, public ClassWideBase {
public:
    ClassWide() : T(), initial_() {}
    template <class... A>
    explicit ClassWide(A&&... a) : T(a...), initial_(std::forward<A>(a)...) {}
    template <class U>
    ClassWide& operator=(U&& v) {
        static_cast<T&>(*this) = std::forward<U>(v);
        return *this;
    }
    ClassWide& operator=(const ClassWide& o) {
        static_cast<T&>(*this) = static_cast<const T&>(o);
        return *this;
    }

private:
    void Reset() override { static_cast<T&>(*this) = initial_; }
    T initial_;
};

}  // namespace tb
