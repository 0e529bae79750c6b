program define deep
  version
end
