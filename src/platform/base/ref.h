// Weak handles between objects.
//
// Designer references, callback captures and anything kept across frames hold a Ref, never a raw
// pointer: a Ref reads as empty once its object (or component) has been destroyed. The liveness
// flag lives in a small counted block shared by the owner and every Ref to it; the program is
// single-threaded, so the count is a plain integer.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace eng {

struct LifeBlock {
    uint32_t refs = 1;  // the owner holds one
    bool alive = true;
};

// Owned by an Object or Component: marks death and lets the block outlive the owner while Refs
// still point at it.
class LifeToken {
  public:
    LifeToken() : block_(new LifeBlock) {}
    ~LifeToken() {
        block_->alive = false;
        release(block_);
    }
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;
    void kill() { block_->alive = false; }
    bool alive() const { return block_->alive; }
    LifeBlock* block() const { return block_; }
    static void retain(LifeBlock* b) {
        if (b) ++b->refs;
    }
    static void release(LifeBlock* b) {
        if (b && --b->refs == 0) delete b;
    }

  private:
    LifeBlock* block_;
};

class Object;
class Component;
class Transform;
LifeBlock* lifeOf(const Object* o);
LifeBlock* lifeOf(const Component* c);
LifeBlock* lifeOf(const Transform* t);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? lifeOfAny(p) : nullptr) { LifeToken::retain(life_); }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    Ref(const Ref& o) : ptr_(o.ptr_), life_(o.life_) { LifeToken::retain(life_); }
    Ref(Ref&& o) noexcept : ptr_(o.ptr_), life_(o.life_) {
        o.ptr_ = nullptr;
        o.life_ = nullptr;
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            LifeToken::retain(o.life_);
            LifeToken::release(life_);
            ptr_ = o.ptr_;
            life_ = o.life_;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            LifeToken::release(life_);
            ptr_ = o.ptr_;
            life_ = o.life_;
            o.ptr_ = nullptr;
            o.life_ = nullptr;
        }
        return *this;
    }
    ~Ref() { LifeToken::release(life_); }

    // The target, or nullptr once it is destroyed (or never set).
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }
    void reset() { *this = Ref(); }
    // The raw pointer even after death: only for identity comparisons (remapping clones).
    T* rawPointer() const { return ptr_; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

  private:
    template <class P>
    static LifeBlock* lifeOfAny(P* p) {
        if constexpr (std::is_base_of_v<Component, P>) {
            return lifeOf(static_cast<const Component*>(p));
        } else {
            return lifeOf(p);
        }
    }
    T* ptr_ = nullptr;
    LifeBlock* life_ = nullptr;
};

}  // namespace eng
