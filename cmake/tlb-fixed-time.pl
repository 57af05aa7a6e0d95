#!/usr/bin/perl
# widl stamps a type library with the time it ran: a "Created by WIDL ... at
# <ctime>" text and the same time as a number. Both get a fixed time, so that
# an engine built twice from the same sources is the same file.
# Usage: perl tlb-fixed-time.pl FILE.tlb
use strict;
use warnings;
use Time::Local qw(timelocal);

my $file = shift or die "usage: $0 FILE.tlb\n";
open(my $in, '<:raw', $file) or die "$file: $!\n";
my $data = do { local $/; <$in> };
close($in);

my %month = (Jan => 0, Feb => 1, Mar => 2, Apr => 3, May => 4, Jun => 5,
             Jul => 6, Aug => 7, Sep => 8, Oct => 9, Nov => 10, Dec => 11);
$data =~ /Created by WIDL version [^\n]*? at (\w{3} (\w{3}) ([ \d]\d) (\d\d):(\d\d):(\d\d) (\d{4}))/
  or die "$file: no WIDL time stamp found\n";
my ($stamp, $when) = ($1, timelocal($6, $5, $4, $3, $month{$2}, $7));
my $fixed = 'Thu Jan  1 00:00:00 1970';  # same length as any ctime text
my $count = ($data =~ s/\Q$stamp\E/$fixed/g);
# The number: the same seconds as the text, little-endian (VT_UI4).
my $number = pack('V', $when);
my $numbers = () = $data =~ /\Q$number\E/g;
die "$file: the time stamp number occurs $numbers times, expected 1\n" unless $numbers == 1;
$data =~ s/\Q$number\E/pack('V', 0)/e;

open(my $out, '>:raw', $file) or die "$file: $!\n";
print $out $data;
close($out);
