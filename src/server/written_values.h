#pragma once
// Values as the wire writes them: clock values and delay bounds go out in fixed notation with six
// digits after the point, and a client that reads one back holds the double nearest to that
// decimal. A concrete step answers the successor as written, and a listing answers for the delays
// a client can step at, so both ask what a value becomes on the way.
//
//   asWritten(0.7 - 0.5);   // 0.2, not 0.19999999999999996
//   asWritten(2.7272727);   // 2.727273
//   writtenSum(1102677074.765516, 2482235771.366081);   // 3584912846.131597, not ...131598

// Digits after the point of a clock value or a delay on the wire.
inline constexpr int kWrittenDelayDigits = 6;
// The distance between two neighbouring values as written.
inline constexpr double kWrittenDelayUnit = 1e-6;

// The double a client reads back from the value as the wire writes it. Infinities and NaN stay
// as they are.
double asWritten(double value);
// Whether the wire writes the value as it is: asWritten(value) == value.
bool isWritten(double value);

// The double a client reads back for a clock at `value` after `delay`, both as a client reads
// them back (each the double nearest a decimal of six digits after the point): it adds the two in
// decimal, which the sum of the doubles written again misses by a millionth far out
// (1102677074.765516 + 2482235771.366081 is 3584912846.1315975 in doubles, written ...131598).
// From 2^52 on, where every double is a whole number, it is the sum of the doubles, written;
// infinities and NaN add as doubles do.
double writtenSum(double value, double delay);
