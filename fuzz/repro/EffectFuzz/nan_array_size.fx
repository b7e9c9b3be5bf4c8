float a[1e999*0];
