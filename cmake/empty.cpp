// Placeholder translation unit for a subsystem that has no sources yet.
namespace {
[[maybe_unused]] int empty_unit = 0;
}
