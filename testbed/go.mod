module cfob/testbed

go 1.19
