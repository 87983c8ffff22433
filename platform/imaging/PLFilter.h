#pragma once
// Base of the picture filters: a filter reads a source bitmap and writes a
// destination bitmap, which it sizes itself.

class PLBmp;

class PLFilter {
public:
    PLFilter() = default;
    PLFilter(const PLFilter&) = default;
    PLFilter& operator=(const PLFilter&) = default;
    virtual ~PLFilter();

    /// Runs the filter with bmp as source and destination (through a copy).
    virtual void ApplyInPlace(PLBmp* bmp) const;
    /// Fills dst from src; src may be null where the filter allows it.
    /// Failures raise PLTextException.
    virtual void Apply(PLBmp* src, PLBmp* dst) const = 0;
};
