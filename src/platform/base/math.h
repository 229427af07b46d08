// Vectors, rotations and the small numeric helpers the game uses everywhere.
//
// Space is left-handed: +X right, +Y up, +Z forward (the track runs along +Z), units are metres.
// Euler angles are degrees applied Z first, then X, then Y, about world axes; angles read back
// from a rotation lie in [0, 360). With glm's standard axis-angle formulas a positive yaw turns
// +Z toward +X and a positive pitch tilts +Z down, which is exactly that convention.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // r, g, b, a in 0..1

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from Euler degrees, applied Z, then X, then Y (world axes).
Quat eulerToQuat(const Vec3& degrees);
// Euler degrees of a rotation, each in [0, 360), such that eulerToQuat gives it back.
Vec3 quatToEuler(const Quat& q);
// Rotation by `degrees` about `axis` (any length > 0).
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose +Z looks along `forward` with +Y as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Normalised lerp of rotations, taking the short way round.
Quat quatLerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation, short way, t clamped to 0..1.
Quat quatSlerp(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations.
float quatAngle(const Quat& a, const Quat& b);

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline float inverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : clamp01((v - a) / (b - a));
}
// Wraps t into [0, length).
float repeat(float t, float length);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);
// Maps any angle to [0, 360).
float wrapAngle360(float degrees);
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistance);

// Critically damped spring toward `target` (the steering smoother): `velocity` is the caller's
// state between calls; `smoothTime` is roughly the time to reach the target; speed is capped.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float maxSpeed, float deltaTime);

}  // namespace eng
