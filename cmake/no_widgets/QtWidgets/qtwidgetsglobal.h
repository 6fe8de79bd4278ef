#error "Logic libraries must not use Qt Widgets: put window code in a ui/ library."
