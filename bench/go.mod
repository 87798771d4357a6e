module cfob/bench

go 1.19

require cfob/testbed v0.0.0

replace cfob/testbed => ../testbed
