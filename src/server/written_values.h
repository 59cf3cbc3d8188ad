#pragma once
// Values as the wire writes them: clock values and delay bounds go out in fixed notation with six
// digits after the point, and a client that reads one back holds the double nearest to that
// decimal. A concrete step answers the successor as written, and a listing answers for the delays
// a client can step at, so both ask what a value becomes on the way.
//
//   asWritten(0.7 - 0.5);   // 0.2, not 0.19999999999999996
//   asWritten(2.7272727);   // 2.727273

// Digits after the point of a clock value or a delay on the wire.
inline constexpr int kWrittenDelayDigits = 6;
// The distance between two neighbouring values as written.
inline constexpr double kWrittenDelayUnit = 1e-6;

// The double a client reads back from the value as the wire writes it. Infinities and NaN stay
// as they are.
double asWritten(double value);
