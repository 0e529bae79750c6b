program define mine
  version 5
  version
end
