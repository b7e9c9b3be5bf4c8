matrix<float,100000,100000> m;
matrix<float,4294967297,-1> n;
