// Rotation conventions and the numeric helpers the game leans on.
#include "platform/base/math.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

// Compares each component by itself, so a failure names the axis. The tolerance can be widened for
// results that pass through several rotations.
void expectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(Math, EulerAxesAndOrder) {
    // Left-handed, +Y up, +Z forward: yaw turns forward to the right, pitch tilts it down,
    // roll turns right to up.
    expectVec(eulerToQuat({0, 90, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    expectVec(eulerToQuat({90, 0, 0}) * Vec3(0, 0, 1), {0, -1, 0});
    expectVec(eulerToQuat({0, 0, 90}) * Vec3(1, 0, 0), {0, 1, 0});
    // Z first, then X, then Y, about world axes.
    const Vec3 e(30, 45, 60);
    // In a product the right-hand factor acts on the vector first, so Z is written last although
    // it is applied first.
    const Quat composed =
        angleAxis(e.y, {0, 1, 0}) * angleAxis(e.x, {1, 0, 0}) * angleAxis(e.z, {0, 0, 1});
    // Two axes and one oblique vector: agreement on the axes alone fixes the rotation, and the
    // third adds a case with mixed signs and a larger length.
    for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0.3f, -2, 5)})
        expectVec(eulerToQuat(e) * v, composed * v, 1e-4f);
}

TEST(Math, EulerRoundTrips) {
    struct Case {
        Vec3 in;
        bool exact;  // the read-back is the input itself (not another triple for it)
    };
    const Case cases[] = {
        {{0, 0, 0}, true},           {{10, 20, 30}, true},    {{350, 10, 200}, true},
        {{-30, -45, -60}, false},    {{45, 180, 90}, true},   {{120, 0, 0}, false},
        {{180, 0, 0}, false},        {{89.5f, 10, 20}, true}, {{90, 30, 40}, false},
        {{-90, 30, 40}, false},      {{270, 200, 10}, false}, {{0, 720, -360}, false},
        {{359.99f, 0, 0.01f}, true},
    };
    for (const Case& c : cases) {
        const Quat q = eulerToQuat(c.in);
        const Vec3 back = quatToEuler(q);
        for (int i = 0; i < 3; ++i) {
            // Read-back angles lie in [0, 360): 0 is allowed and 360 is not, so a full turn must
            // come back as 0.
            EXPECT_GE(back[i], 0.0f) << c.in.x << "," << c.in.y << "," << c.in.z;
            EXPECT_LT(back[i], 360.0f) << c.in.x << "," << c.in.y << "," << c.in.z;
        }
        // Compares the rotations, not the triples, because several triples can describe one turn.
        // Pitch 120, for example, equals pitch 60 with yaw and roll both 180.
        EXPECT_LT(quatAngle(eulerToQuat(back), q), 0.05f)
            << c.in.x << "," << c.in.y << "," << c.in.z << " read back as " << back.x << ","
            << back.y << "," << back.z;
        if (!c.exact) continue;
        // Taking the difference as an angle lets 359.99 match a read-back just above 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(deltaAngle(back[i], c.in[i]), 0.0f, 0.02f) << c.in[i];
    }
}

TEST(Math, QuatLerpIsNormalisedAndShort) {
    const Quat a = identityQuat();
    const Quat b = -eulerToQuat({0, 90, 0});  // the same turn, written the long way
    // A quaternion and its negative are the same rotation. Blending without first flipping the
    // sign would go the long way, through 270 degrees, and put the middle at 135 and not 45.
    const Quat half = quatLerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(half), 1.0f, 1e-6f);
    EXPECT_NEAR(quatAngle(a, half), 45.0f, 0.01f);
    EXPECT_LT(quatAngle(quatLerp(a, b, 3.0f), b), 0.01f);  // factor clamped
    EXPECT_LT(quatAngle(quatLerp(a, b, -1.0f), a), 0.01f);
    // A quarter of the 90 degree turn, again by the short way.
    EXPECT_NEAR(quatAngle(quatSlerp(a, b, 0.25f), a), 22.5f, 0.01f);
}

TEST(Math, SmoothDampConvergesWithoutOvershoot) {
    struct Case {
        float from, to, smoothTime, maxSpeed;
    };
    // The last case is held by its speed limit: 10 units at 4 per second need at least 2.5 s, well
    // inside the 6 s simulated.
    const Case cases[] = {{0, 10, 0.3f, 1e9f}, {5, -3, 0.1f, 1e9f}, {0, 10, 0.2f, 4.0f}};
    for (const Case& c : cases) {
        float x = c.from, v = 0;
        // Multiplying by the direction lets one pair of checks serve rising and falling cases
        // alike.
        const float dir = c.to > c.from ? 1.0f : -1.0f;
        float prev = x;
        const float dt = 1.0f / 60.0f;
        for (int i = 0; i < 60 * 6; ++i) {
            // The velocity is passed by reference and carried from step to step, so it must start
            // at 0 and stay with this one motion.
            x = smoothDamp(x, c.to, v, c.smoothTime, c.maxSpeed, dt);
            EXPECT_LE((x - c.to) * dir, 1e-6f) << "overshoot at step " << i;
            EXPECT_GE((x - prev) * dir, -1e-6f) << "turned back at step " << i;
            // At 4 units per second and 60 steps per second the limit is about 0.067 per step,
            // with 1% of slack for rounding.
            EXPECT_LE(std::abs(x - prev), c.maxSpeed * dt * 1.01f + 1e-6f);
            prev = x;
        }
        EXPECT_NEAR(x, c.to, 1e-3f);
    }
    Vec3 vel(0);
    const Vec3 p = smoothDamp(Vec3(0), Vec3(1, -2, 3), vel, 0.2f, 1e9f, 0.02f);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.y, 0.0f);
    // Every axis heads for its own target, and z has farther to go than x, so it must cover more
    // in the same step.
    EXPECT_GT(p.z, p.x);
}

TEST(Math, LerpsAndAngles) {
    EXPECT_FLOAT_EQ(lerp(0, 10, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(lerp(0, 10, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(lerp(2, 4, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(lerpUnclamped(0, 10, 1.5f), 15.0f);
    expectVec(lerp(Vec3(0), Vec3(2, 4, 6), 2.0f), {2, 4, 6});
    EXPECT_FLOAT_EQ(inverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(inverseLerp(2, 4, 9), 1.0f);
    // An empty interval gives 0 and no division by zero.
    EXPECT_FLOAT_EQ(inverseLerp(2, 2, 9), 0.0f);

    // Rows hold from, to and the expected shortest turn. An exact half turn counts as +180
    // whichever way it was written: -180 and 540 both give 180.
    const float deltas[][3] = {{350, 10, 20},  {10, 350, -20}, {0, 180, 180},
                               {0, -180, 180}, {0, 540, 180},  {720, 45, 45}};
    for (auto& d : deltas) EXPECT_FLOAT_EQ(deltaAngle(d[0], d[1]), d[2]) << d[0] << "->" << d[1];
    // Adding 360 to -1e-6 rounds to exactly 360 in a float, so wrapping must catch that result
    // too.
    for (float a : {-1e-6f, -360.0f, 720.0f, 359.9999f, -0.5f}) {
        EXPECT_GE(wrapAngle360(a), 0.0f) << a;
        EXPECT_LT(wrapAngle360(a), 360.0f) << a;
    }
    EXPECT_FLOAT_EQ(moveTowards(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(moveTowards(9, 10, 3), 10.0f);
    expectVec(moveTowards(Vec3(0), Vec3(0, 0, 10), 4), {0, 0, 4});
    EXPECT_FLOAT_EQ(repeat(7.5f, 2), 1.5f);
    // Unlike the remainder of a plain division, a negative input wraps up from the top: -0.5
    // becomes 1.5.
    EXPECT_FLOAT_EQ(repeat(-0.5f, 2), 1.5f);
}

TEST(Math, LookRotation) {
    EXPECT_LT(quatAngle(lookRotation({0, 0, 5}), identityQuat()), 0.01f);
    EXPECT_LT(quatAngle(lookRotation({1, 0, 0}), eulerToQuat({0, 90, 0})), 0.01f);
    // Straight up or down (forward along up): keep +X as the right-hand side.
    for (const Vec3& f : {Vec3(0, 1, 0), Vec3(0, -1, 0)}) {
        const Quat q = lookRotation(f);
        expectVec(q * Vec3(0, 0, 1), f);
        expectVec(q * Vec3(1, 0, 0), {1, 0, 0});
    }
    // Looking straight up is a pitch of -90, since positive pitch tilts down.
    EXPECT_LT(quatAngle(lookRotation({0, 1, 0}), eulerToQuat({270, 0, 0})), 0.01f);
}
