#pragma once

#include <cstdint>
#include <functional>

// The texture-memory count: bytes (height x pitch) of every texture surface
// alive, and the highest that count has been. Every surface the texture
// data makes is added here and subtracted again when it is released. Both
// figures are published as the settings "texture_ram_allocated" and
// "max_texture_ram_allocated" (the overlay shows them). Main thread.
class TTextureMemory {
public:
    static void Add(uint64_t bytes);
    static void Subtract(uint64_t bytes);
    static uint64_t GetAllocated();
    static uint64_t GetMaxAllocated();
    // Both figures back to zero (tests, and a new run of the tool).
    static void Reset();

    // What keeps pictures that nobody else holds (a list of the game's
    // named pictures, decoded at their first lookup) lets them go when a
    // picture would be refused for the texture budget: they are decoded
    // again when next asked for. Each keeper adds one releaser, and removes
    // it by the number Add gave before it goes.
    using Releaser = std::function<void()>;
    static int AddReleaser(Releaser releaser);
    static void RemoveReleaser(int id);
    // Asks every releaser to let its unheld pictures go.
    static void ReleaseUnheld();
};
