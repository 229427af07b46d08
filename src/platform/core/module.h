// Engine modules: the subsystems (routines, tweens, physics, animation, interface, audio,
// rendering) that the frame loop drives at fixed points, in the order they were installed.
//
// Per frame: [fixed steps: FixedUpdate, Module::fixedStep (physics + trigger callbacks)]*,
// Update, Module::afterUpdate (routines), Module::tweenPhase (tweens), LateUpdate,
// Module::afterLateUpdate (animation sampling, audio), end-of-frame destruction,
// Module::frameEnd (render model).
#pragma once

namespace eng {

class Engine;
class Object;
class Component;

class Module {
  public:
    virtual ~Module() = default;
    virtual void beforeFixedUpdate(double /*dt*/) {}
    virtual void fixedStep(double /*dt*/) {}
    virtual void afterUpdate(double /*dt*/) {}
    virtual void tweenPhase(double /*dt*/) {}
    virtual void afterLateUpdate(double /*dt*/) {}
    virtual void frameEnd() {}
    // Called before an object's memory is freed (after OnDisable/OnDestroy of its components).
    virtual void objectDestroyed(Object&) {}
    virtual void componentDestroyed(Component&) {}
    // An object's active-in-hierarchy flag changed, or a component's enabled flag changed.
    virtual void activeChanged(Object&) {}
    virtual void enabledChanged(Component&) {}
    // The game was paused (a full-screen advert is up) or goes on again.
    virtual void pausedChanged(bool /*paused*/) {}
};

}  // namespace eng
