#!/usr/bin/env perl
# Computes, apart from the programs, what the final "30.dat" (frame 50) and "06.dat" hold, with
# the given line terminator, so that a build can be checked against arithmetic of its own.
# Usage: expected_tables.pl 30.dat|06.dat crlf|lf
use strict;
use warnings;

my ($table, $ending) = @ARGV;
die "usage: $0 30.dat|06.dat crlf|lf\n"
    unless defined $ending && ($table eq '30.dat' || $table eq '06.dat')
    && ($ending eq 'crlf' || $ending eq 'lf');
my $terminator = $ending eq 'crlf' ? "\r\n" : "\n";

# Rounds a double to the nearest single (ties to even), back as a double that holds it exactly.
sub single { return unpack('f', pack('f', $_[0])); }

# The exact value of a single rounded to 6 decimals, halfway cases away from zero. A tie needs an
# exact expansion of 7 decimals, i.e. a multiple of 1/128; those are done in integers, since
# printf rounds ties to even. Everything else printf rounds correctly from the exact value.
sub fixed6 {
    my ($v) = @_;
    my $scaled = $v * 128;
    if ($scaled == int($scaled)) {
        my $tenths_of_millionths = abs($v) * 10_000_000;    # exact: a multiple of 78125
        my $millionths = int(($tenths_of_millionths + 5) / 10);
        my $sign = $v < 0 ? '-' : '';
        return sprintf('%s%d.%06d', $sign, int($millionths / 1_000_000), $millionths % 1_000_000);
    }
    return sprintf('%.6f', $v);
}

if ($table eq '30.dat') {
    my $dx = single(0.2);
    my $dt = single(0.1);
    my $t = 0;
    $t = single($t + $dt) for 1 .. 49;    # frame 50 runs with the time left by frame 49
    for my $i (1 .. 50) {
        my $x = single($i * $dx);
        my $y = single(sin(single($x + $t)));
        print sprintf('%16s%16s', fixed6($x), fixed6($y)), $terminator;
    }
} else {
    my $h = single(0.2);
    my $p = single(0.8);
    for my $i (1 .. 50) {
        my $a = single(sqrt($i));
        my $b = single(single($i) ** $p);
        my $x = single(($i - 1) * $h);
        print sprintf('%12s%12s%12s', fixed6($x), fixed6(single(sin($a))), fixed6(single(cos($b)))),
            $terminator;
    }
}
